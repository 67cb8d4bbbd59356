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
// framebuffer. It issues GL work and returns; finish() waits for the GPU.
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
#include "compose/compositor/MaskAreas.h"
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

class QOpenGLShaderProgram;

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
    // Waits until the GPU has finished everything issued so far.
    void finish();

    // The record as uploaded: a tilt whose inverse is not finite, or whose
    // pose is within a hair of edge-on (±90°), is dropped (flat card), and a
    // zoom that is not a positive finite number becomes 1, so that no pixel
    // of a frame is computed from non-finite values.
    static Uniforms sanitized(const Uniforms& uniforms);
    // Where the overlays need the full pipeline, in target pixels with GL's
    // bottom-up rows: each overlay's quad (a chip's with the reach of its
    // backdrop blur), overlapping ones merged.
    static std::vector<QRect> overlayRegions(const std::vector<OverlayDraw>& overlays, const Uniforms& uniforms,
                                             QSize targetSize);
    // The 1 × 1 opaque-black texture bound wherever a texture is missing.
    const GpuTextureRef& fallbackTexture();

private:
    // The pictures the scene pass reads; a missing blurred video reads the sharp one.
    struct SceneTextures {
        GpuTextureRef video;
        GpuTextureRef background;
        GpuTextureRef blurred;
    };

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
    void uploadOverlay(const OverlayDraw& draw, const Uniforms& uniforms);
    void bindTarget(const RenderTarget& target);
    void bindTexture(int unit, const GpuTextureRef& texture);
    void bindSceneTextures(const SceneTextures& textures);

    // The whole pipeline over the whole target.
    void renderComplete(const RenderTarget& target, const SceneTextures& textures, const Uniforms& uniforms,
                        const std::vector<OverlayDraw>& others, const std::vector<OverlayDraw>& chips);
    // The whole pipeline within the regions, the direct scene elsewhere.
    void renderRegions(const RenderTarget& target, SceneTextures textures, float videoBlurSigma,
                       const Uniforms& uniforms, const std::vector<OverlayDraw>& others,
                       const std::vector<OverlayDraw>& chips, const std::vector<QRect>& regions);

    // The scene pass with the one variant that works out everything, over
    // the parts (target pixels, GL rows); false when it does not build (the
    // parts are then cleared to black).
    bool drawPlainScene(const RenderTarget& into, const SceneTextures& textures, const Uniforms& safe,
                        const std::vector<QRect>& parts, bool writesOutput);
    // The plain scene over the whole target, then the overlays over it.
    void drawScene(const RenderTarget& into, const SceneTextures& textures, const Uniforms& uniforms,
                   const std::vector<OverlayDraw>& overlays);
    // The finished pixels straight into the target, but for the skipped regions.
    void drawDirectScene(const RenderTarget& into, const SceneTextures& textures, const Uniforms& uniforms,
                         const std::vector<QRect>& skipped = {});
    // The scene-pass variants of the zones: off the card, and the rim and
    // interior far from the masks and near each mask area.
    struct ZonePrograms {
        struct Near {
            QOpenGLShaderProgram* rim = nullptr;
            QOpenGLShaderProgram* interior = nullptr;
        };
        QOpenGLShaderProgram* outside = nullptr;
        QOpenGLShaderProgram* rimFar = nullptr;
        QOpenGLShaderProgram* interiorFar = nullptr;
        std::vector<Near> near; // one per mask area
    };
    // False when a variant does not build.
    bool zonePrograms(const Uniforms& safe, bool hasBlur, bool writesOutput, const std::vector<MaskArea>& masks,
                      ZonePrograms& programs);
    // Whether the outside zone is drawn, drawn into the kept layer or copied
    // from it (with the program that copies it).
    OutsideLayerCache::Step outsideLayerStep(const Uniforms& safe, QSize size, const GpuTextureRef& background,
                                             QOpenGLShaderProgram*& layerCopy);
    // The scene pass over the parts (target pixels, GL rows) by zones, each
    // with its own variant; false (nothing drawn) when a variant does not build.
    bool drawZonedScene(const RenderTarget& into, const SceneTextures& textures, const Uniforms& uniforms,
                        const std::vector<QRect>& parts, bool writesOutput);
    // Overlays blended "over" (premultiplied) into the bound target.
    void drawOverlays(const std::vector<OverlayDraw>& draws, const Uniforms& uniforms, const GpuTextureRef& backdrop);
    void drawOverlay(const OverlayDraw& draw, const Uniforms& uniforms, const GpuTextureRef& backdrop);
    void drawChips(const std::vector<OverlayDraw>& chips, GpuRenderTexture& into, const Uniforms& uniforms);
    // Chips laid over the resolved scene in the target, over their blurred backdrop.
    void drawChipsOverScene(const RenderTarget& target, const std::vector<OverlayDraw>& chips,
                            const GpuTextureRef& backdrop, const Uniforms& safe);
    void drawResolve(const GpuRenderTexture& from, const RenderTarget& into, const Uniforms& uniforms);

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
