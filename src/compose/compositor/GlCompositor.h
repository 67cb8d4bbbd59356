#pragma once
// Turns one frame's GPU records into a finished picture: the video texture,
// an optional background image, the scene record (Uniforms) and the ordered
// overlay draws become the frame in a target the caller gives. Within each
// overlay's region the frame is composed in a half-float scene (scene pass,
// then every overlay but the chips with premultiplied "over" blending), chips
// follow over a blurred copy of that scene, and the resolve pass writes
// premultiplied 8-bit sRGB with alpha (chips apart from each other are laid
// over the resolved scene straight into the target). Everywhere else the
// scene pass writes those same output pixels straight into the target, which
// saves a software renderer a full-frame pass (when overlays cover most of
// the frame, the whole frame takes the first way).
//
// The compositor does not know its surface: export and snapshots render into
// a GpuFramebuffer and read it back, the preview into its widget's
// framebuffer. It encodes GL work and returns; finish() waits for the GPU.
//
// Thread: every call, and the destruction, on the thread that owns the
// device's context, with that context current (create() makes an offscreen
// device's context current itself). A compositor is never shared between
// threads; each client makes its own. Working textures are kept between
// frames and remade when the target or video size changes.
// Failure: create() yields nothing when a program does not build (no
// message). A working texture GL
// refuses skips the frame (scene), draws sharp video (blur) or leaves the
// chips out (chip backdrop). Missing textures read as opaque black.

#include "compose/composer/CursorSprite.h"
#include "compose/composer/OverlayDraw.h"
#include "compose/composer/Uniforms.h"
#include "compose/compositor/OutsideLayerCache.h"
#include "compose/gpu/GpuDevice.h"
#include "compose/gpu/RenderTarget.h"

#include <QByteArray>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace ostrel {

class GaussianBlur;
class GpuRenderTexture;
class ShaderLibrary;

class GlCompositor {
public:
    struct Sample {
        Uniforms uniforms;
        std::vector<OverlayDraw> overlays;
        float videoBlurSigma = 0;
    };
    // A text sprite and its size in pixels (the texture's own size).
    struct KeystrokeSprite {
        GpuTextureRef texture;
        QSize size;
    };

    static std::unique_ptr<GlCompositor> create(std::shared_ptr<GpuDevice> device);
    ~GlCompositor();

    GpuDevice& device() const { return *device_; }

    // One composed frame into target (its size is the output size). A blur
    // sigma above 0.5 (video pixels) gives blur masks a blurred copy of the video.
    void render(const RenderTarget& target, const GpuTextureRef& videoTexture, const GpuTextureRef& backgroundTexture,
                float videoBlurSigma, const Uniforms& uniforms, const std::vector<OverlayDraw>& overlays);
    // Motion blur: the mean of the samples' scenes (their chips are dropped),
    // then the last sample's chips, resolved with the first sample's record.
    // No samples: nothing is drawn; one: exactly render().
    void renderAveraged(const RenderTarget& target, const GpuTextureRef& videoTexture,
                        const GpuTextureRef& backgroundTexture, const std::vector<Sample>& samples);
    // The overlays alone (chips excepted: their backdrop is the scene) over a
    // transparent background, premultiplied in the scene's working space
    // (linear light when the record blends linearly, as the scene pass keeps
    // them before the resolve), for a caller that lays them over a picture of
    // its own. The target holds `part` of a canvas of `canvas` pixels (rows
    // from the top) in its bottom-left corner, GL rows bottom-up as usual.
    void renderOverlays(const RenderTarget& target, const QRect& part, QSize canvas, const Uniforms& uniforms,
                        const std::vector<OverlayDraw>& overlays);
    // A blurred copy of an image (sigma in image pixels), made once and waited
    // for; nothing for a sigma of 0.5 or less or when GL refuses a texture.
    // The copy may be smaller than the image: sample it by UV.
    GpuTextureRef blurredImageTexture(const GpuTextureRef& image, float sigma);
    // Waits until the GPU has finished everything encoded so far.
    void finish();

    // Our own arrow pointer as a sprite (point size and hot spot in points).
    static std::optional<CursorSprite> makeCursorSprite(GpuDevice& device);
    // A line (or lines) of text as a premultiplied sprite: 30 px medium
    // system font, 22 px margins left and right and 12 above and below; dark
    // glyphs when light, else light glyphs. alignment is Qt::AlignLeft,
    // Qt::AlignHCenter or Qt::AlignRight within the measured block.
    static std::optional<KeystrokeSprite> makeKeystrokeSprite(const QString& text, Qt::Alignment alignment, bool light,
                                                              GpuDevice& device);

    // The record as uploaded: a tilt whose inverse is not finite, or whose
    // pose is within a hair of edge-on (±90°), is dropped (flat card), and a
    // zoom that is not a positive finite number becomes 1, so that no pixel
    // of a frame is computed from non-finite values.
    static Uniforms sanitized(const Uniforms& uniforms);
    // The preprocessor definitions of the scene-pass variant for a record.
    // With encode, the variant writes the 8-bit output itself; with
    // masksFar, it is for pixels outside every mask area (see maskAreas),
    // where the masks only dim the video as far as the highlights have faded in
    // (and are left out when nothing dims); with outside, it is for pixels
    // off the card, where only the background and the shadow show. Near the
    // masks, maskSlots (bit i for slot i) names the slots the variant works
    // out: those whose bounds reach its pixels (the others are 0 there).
    static QByteArray sceneDefinitions(const Uniforms& uniforms, bool hasBlurredVideo, bool encode = false,
                                       bool interior = false, bool masksFar = false, bool outside = false,
                                       unsigned maskSlots = 0xf);
    // The part of the target (pixels, GL rows) that the blur masks can
    // touch, feather included; empty without blur masks.
    static QRect blurMaskBounds(const Uniforms& uniforms, QSize targetSize);
    // Where the masks (of any kind) can change a pixel, feather included:
    // each mask's bounds in target pixels (GL rows), overlapping ones merged.
    static std::vector<QRect> maskAreas(const Uniforms& uniforms, QSize targetSize);
    struct MaskArea {
        QRect bounds;
        unsigned slotBits = 0; // bit i: slot i's bounds lie within
    };
    // The same with the slots that reach each area.
    static std::vector<MaskArea> maskAreaSlots(const Uniforms& uniforms, QSize targetSize);
    // Where the overlays need the full pipeline, in target pixels with GL's
    // bottom-up rows: each overlay's quad (a chip's with the reach of its
    // backdrop blur), overlapping ones merged.
    static std::vector<QRect> overlayRegions(const std::vector<OverlayDraw>& overlays, const Uniforms& uniforms,
                                             QSize targetSize);
    // The resolve pass's variant: LINEAR, and OPAQUE when nothing of the
    // frame can be transparent.
    static QByteArray resolveDefinitions(const Uniforms& uniforms);

    // The 1 × 1 opaque-black texture bound wherever a texture is missing.
    const GpuTextureRef& fallbackTexture();

private:
    explicit GlCompositor(std::shared_ptr<GpuDevice> device);
    bool build();
    // Makes the context current and binds what every pass needs.
    bool begin();

    bool ensureRenderTexture(std::unique_ptr<GpuRenderTexture>& texture, QSize size,
                             GpuTexture::Format format = GpuTexture::Format::Rgba16Float);
    // The vertex array and buffer of the direct scene's zones.
    bool ensureZoneBuffer();
    GpuTextureRef blurredVideo(const GpuTextureRef& video, float sigma, const Uniforms& uniforms);
    void uploadScene(const Uniforms& uniforms);
    void encodeScene(const RenderTarget& into, const GpuTextureRef& video, const GpuTextureRef& background,
                     const GpuTextureRef& blurred, const Uniforms& uniforms, const std::vector<OverlayDraw>& overlays,
                     bool encode = false);
    void encodeDirectScene(const RenderTarget& into, const GpuTextureRef& video, const GpuTextureRef& background,
                           const GpuTextureRef& blurred, const Uniforms& uniforms,
                           const std::vector<QRect>& skipped = {});
    // The scene pass over the parts (target pixels, GL rows) by zones, each
    // with its own variant; false (nothing drawn) when a variant does not build.
    bool encodeZonedScene(const RenderTarget& into, const GpuTextureRef& video, const GpuTextureRef& background,
                          const GpuTextureRef& blurred, const Uniforms& uniforms, const std::vector<QRect>& parts,
                          bool encode);
    void renderComplete(const RenderTarget& target, const GpuTextureRef& video, const GpuTextureRef& background,
                        const GpuTextureRef& blurred, const Uniforms& uniforms, const std::vector<OverlayDraw>& others,
                        const std::vector<OverlayDraw>& chips);
    void renderRegions(const RenderTarget& target, const GpuTextureRef& video, const GpuTextureRef& background,
                       float videoBlurSigma, const Uniforms& uniforms, const std::vector<OverlayDraw>& others,
                       const std::vector<OverlayDraw>& chips, const std::vector<QRect>& regions);
    void bindTarget(const RenderTarget& target);
    void encodeOverlay(const OverlayDraw& draw, const Uniforms& uniforms, const GpuTextureRef& backdrop);
    void encodeChips(const std::vector<OverlayDraw>& chips, GpuRenderTexture& into, const Uniforms& uniforms);
    void encodeResolve(const GpuRenderTexture& from, const RenderTarget& into, const Uniforms& uniforms);
    // A chip's quad in a target of the given size (pixels, GL rows), grown to whole pixels.
    static QRect chipBox(const OverlayDraw& chip, const Uniforms& uniforms, QSize targetSize);
    // The blur of the scene behind the chips (target pixels).
    static float chipSigma(const Uniforms& uniforms, QSize targetSize);
    void bindTexture(int unit, const GpuTextureRef& texture);

    std::shared_ptr<GpuDevice> device_;
    std::unique_ptr<ShaderLibrary> shaders_;
    unsigned sampler_ = 0;
    unsigned vertexArray_ = 0;
    unsigned zoneArray_ = 0;  // triangles of the direct scene's zones
    unsigned zoneBuffer_ = 0;
    unsigned uniformBuffers_[4] = {}; // one per binding point
    GpuTextureRef fallbackTexture_;
    std::unique_ptr<GpuRenderTexture> sceneTexture_;
    std::unique_ptr<GpuRenderTexture> accumulator_;
    std::unique_ptr<GpuRenderTexture> outsideTexture_; // the direct scene's outside zone, 8-bit
    OutsideLayerCache outsideCache_;
    std::unique_ptr<GaussianBlur> videoBlur_;
    std::unique_ptr<GaussianBlur> chipBlur_;
    QRect scissor_;            // limits every pass while valid (GL rows)
    QSize videoBlurSize_;      // source size the cached video blur sigma belongs to
    float videoBlurSigma_ = 0; // sigma the video blur runs with, kept within 0.5 of the asked one
};

} // namespace ostrel
