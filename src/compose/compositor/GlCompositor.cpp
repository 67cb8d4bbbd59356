#include "compose/compositor/GlCompositor.h"

#include "compose/compositor/GaussianBlur.h"
#include "compose/compositor/MaskAreas.h"
#include "compose/compositor/RectArithmetic.h"
#include "compose/compositor/SceneConstants.h"
#include "compose/compositor/SceneVariant.h"
#include "compose/compositor/SceneZones.h"
#include "compose/compositor/ShaderLibrary.h"
#include "compose/compositor/ZoneMesh.h"
#include "compose/gpu/GpuRenderTexture.h"

#include <QImage>
#include <QOpenGLExtraFunctions>
#include <QOpenGLShaderProgram>

#include <algorithm>
#include <cmath>

namespace ostrel {

namespace {

const QString compositorVertex = QStringLiteral("compositor_vertex");
const QString zoneVertex = QStringLiteral("zone_vertex");
const QString overlayVertex = QStringLiteral("overlay_vertex");
const QString plainVertex = QStringLiteral("plain_vertex");

QString fragmentFor(OverlayDraw::Kind kind)
{
    switch (kind) {
    case OverlayDraw::Kind::cursor: return QStringLiteral("cursor_fragment");
    case OverlayDraw::Kind::chip: return QStringLiteral("chip_fragment");
    case OverlayDraw::Kind::camera: return QStringLiteral("camera_fragment");
    case OverlayDraw::Kind::ripple: return QStringLiteral("ripple_fragment");
    case OverlayDraw::Kind::dotBlur: return QStringLiteral("dot_fragment");
    }
    return {};
}

bool isFinite(const Float4& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool usableTilt(const Uniforms& u)
{
    if (!isFinite(u.tiltInv0) || !isFinite(u.tiltInv1) || !isFinite(u.tiltInv2))
        return false;
    const double m[3][3] = {{u.tiltInv0.x, u.tiltInv0.y, u.tiltInv0.z},
                            {u.tiltInv1.x, u.tiltInv1.y, u.tiltInv1.z},
                            {u.tiltInv2.x, u.tiltInv2.y, u.tiltInv2.z}}; // columns
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[2][1] * m[1][2])
                     - m[1][0] * (m[0][1] * m[2][2] - m[2][1] * m[0][2])
                     + m[2][0] * (m[0][1] * m[1][2] - m[1][1] * m[0][2]);
    // The pose's inverse has 1/distance in its last entry and a determinant
    // of 1 / (distance³ cos rx cos ry): their ratio gives cos rx cos ry, which
    // reaches 0 when the card turns edge-on (±90°) and the pose is singular.
    const double reciprocalDistance = m[2][2];
    if (!(reciprocalDistance > 0) || det == 0)
        return false;
    const double facing = reciprocalDistance * reciprocalDistance * reciprocalDistance / det;
    return std::isfinite(facing) && std::abs(facing) > 1e-3;
}

// An overlay's quad in a target of the given size (pixels, GL rows).
QRectF overlayQuad(const OverlayDraw& draw, const Uniforms& uniforms, QSize size)
{
    const double scaleX = size.width() / std::max(1.0f, uniforms.canvasSize.x);
    const double scaleY = size.height() / std::max(1.0f, uniforms.canvasSize.y);
    const auto& u = draw.uniforms;
    return QRectF(u.origin.x * scaleX, size.height() - (u.origin.y + u.size.y) * scaleY, u.size.x * scaleX,
                  u.size.y * scaleY);
}

// A chip's quad grown to whole pixels.
QRect chipBox(const OverlayDraw& chip, const Uniforms& uniforms, QSize size)
{
    return overlayQuad(chip, uniforms, size).toAlignedRect();
}

// The blur of the scene behind the chips (target pixels).
float chipSigma(const Uniforms& uniforms, QSize size)
{
    const double scaleY = size.height() / std::max(1.0f, uniforms.canvasSize.y);
    return std::max(float(uniforms.canvasSize.y * 0.016 * scaleY), 0.6f);
}

// The chips that show in the target, their boxes, and whether no two of
// them may share a pixel.
struct ChipLayout {
    std::vector<OverlayDraw> placed;
    std::vector<QRect> boxes;
    bool apart = true;
};

ChipLayout layOutChips(const std::vector<OverlayDraw>& chips, const Uniforms& uniforms, QSize size)
{
    const QRect bounds(QPoint(0, 0), size);
    ChipLayout layout;
    for (const OverlayDraw& chip : chips) {
        const QRect box = chipBox(chip, uniforms, size).intersected(bounds);
        if (box.isEmpty())
            continue;
        for (const QRect& other : layout.boxes)
            layout.apart = layout.apart && !other.intersects(box);
        layout.placed.push_back(chip);
        layout.boxes.push_back(box);
    }
    return layout;
}

// Whether a blur mask reaches into any of the regions (sanitized record).
bool blurMaskReaches(const Uniforms& safe, QSize size, const std::vector<QRect>& regions)
{
    for (const MaskArea& area : maskAreas(safe, size)) {
        for (int slot = 0; slot < maskSlotCount(safe); ++slot) {
            if (!(area.slotBits >> slot & 1) || safe.maskParams[slot].z < 0.5f)
                continue;
            for (const QRect& region : regions)
                if (area.bounds.intersects(region))
                    return true;
        }
    }
    return false;
}

} // namespace

std::unique_ptr<GlCompositor> GlCompositor::create(std::shared_ptr<GpuDevice> device)
{
    if (!device || !device->makeCurrent())
        return nullptr;
    std::unique_ptr<GlCompositor> compositor(new GlCompositor(std::move(device)));
    if (!compositor->build())
        return nullptr;
    return compositor;
}

GlCompositor::GlCompositor(std::shared_ptr<GpuDevice> device)
    : device_(std::move(device)), shaders_(std::make_unique<ShaderLibrary>())
{
}

GlCompositor::~GlCompositor()
{
    if (!device_->makeCurrent())
        return; // the GL objects go with the context
    QOpenGLExtraFunctions* gl = device_->gl();
    videoBlur_.reset();
    chipBlur_.reset();
    sceneTexture_.reset();
    accumulator_.reset();
    outsideTexture_.reset();
    fallbackTexture_.reset();
    shaders_.reset();
    gl->glDeleteSamplers(1, &sampler_);
    gl->glDeleteVertexArrays(1, &vertexArray_);
    gl->glDeleteVertexArrays(1, &zoneArray_);
    gl->glDeleteBuffers(1, &zoneBuffer_);
    gl->glDeleteBuffers(4, uniformBuffers_);
    device_->collectGarbage();
}

bool GlCompositor::build()
{
    // Every entry point must build, in its plainest variant; other variants
    // of the scene pass are compiled when a frame first needs them.
    Uniforms plain;
    plain.linearBlend = 1;
    if (!shaders_->program(compositorVertex, QStringLiteral("compositor_fragment"), SceneVariant{}.definitions(plain)))
        return false;
    for (auto kind : {OverlayDraw::Kind::cursor, OverlayDraw::Kind::chip, OverlayDraw::Kind::ripple,
                      OverlayDraw::Kind::dotBlur, OverlayDraw::Kind::camera}) {
        if (!shaders_->program(overlayVertex, fragmentFor(kind)))
            return false;
    }
    if (!shaders_->program(compositorVertex, QStringLiteral("resolve_fragment"), resolveDefinitions(plain)))
        return false;

    QOpenGLExtraFunctions* gl = device_->gl();
    gl->glGenSamplers(1, &sampler_);
    gl->glSamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl->glSamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl->glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl->glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl->glGenVertexArrays(1, &vertexArray_);
    gl->glGenBuffers(4, uniformBuffers_);
    const GLsizeiptr sizes[4] = {sizeof(Uniforms), sizeof(OverlayUniforms), sizeof(CameraExtraUniforms),
                                 sizeof(SceneConstants)};
    for (int binding = 0; binding < 4; ++binding) {
        gl->glBindBuffer(GL_UNIFORM_BUFFER, uniformBuffers_[binding]);
        gl->glBufferData(GL_UNIFORM_BUFFER, sizes[binding], nullptr, GL_DYNAMIC_DRAW);
        gl->glBindBufferBase(GL_UNIFORM_BUFFER, GLuint(binding), uniformBuffers_[binding]);
    }
    videoBlur_ = std::make_unique<GaussianBlur>(*device_, *shaders_);
    chipBlur_ = std::make_unique<GaussianBlur>(*device_, *shaders_);
    return sampler_ != 0 && vertexArray_ != 0 && gl->glGetError() == GL_NO_ERROR;
}

Uniforms GlCompositor::sanitized(const Uniforms& uniforms)
{
    Uniforms u = uniforms;
    if (u.tiltOn >= 0.5f && !usableTilt(u)) {
        u.tiltOn = 0;
        u.tiltInv0 = {1, 0, 0, u.tiltInv0.w};
        u.tiltInv1 = {0, 1, 0, u.tiltInv1.w};
        u.tiltInv2 = {0, 0, 1, u.tiltInv2.w};
    }
    if (!std::isfinite(u.zoom) || u.zoom <= 0)
        u.zoom = 1;
    return u;
}

const GpuTextureRef& GlCompositor::fallbackTexture()
{
    if (!fallbackTexture_) {
        QImage black(1, 1, QImage::Format_RGBA8888_Premultiplied);
        black.fill(Qt::black);
        fallbackTexture_ = device_->createTexture(black);
    }
    return fallbackTexture_;
}

bool GlCompositor::ensureRenderTexture(std::unique_ptr<GpuRenderTexture>& texture, QSize size,
                                       GpuTexture::Format format)
{
    if (texture && texture->size() == size && texture->texture()->format() == format)
        return true;
    texture = GpuRenderTexture::create(*device_, size, format);
    return texture != nullptr;
}

bool GlCompositor::ensureZoneBuffer()
{
    if (zoneArray_ != 0)
        return true;
    QOpenGLExtraFunctions* gl = device_->gl();
    gl->glGenBuffers(1, &zoneBuffer_);
    gl->glGenVertexArrays(1, &zoneArray_);
    if (zoneBuffer_ == 0 || zoneArray_ == 0)
        return false;
    gl->glBindVertexArray(zoneArray_);
    gl->glBindBuffer(GL_ARRAY_BUFFER, zoneBuffer_);
    gl->glEnableVertexAttribArray(0);
    gl->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    gl->glBindVertexArray(vertexArray_);
    return true;
}

void GlCompositor::bindTexture(int unit, const GpuTextureRef& texture)
{
    QOpenGLExtraFunctions* gl = device_->gl();
    gl->glActiveTexture(GL_TEXTURE0 + unit);
    const GpuTextureRef& bound = texture ? texture : fallbackTexture();
    gl->glBindTexture(GL_TEXTURE_2D, bound ? bound->id() : 0);
    gl->glBindSampler(GLuint(unit), sampler_);
}

GpuTextureRef GlCompositor::blurredVideo(const GpuTextureRef& video, float sigma, const Uniforms& uniforms)
{
    if (!video || sigma <= 0.5f)
        return nullptr;
    // The blurred video shows only inside blur masks: only their boxes are
    // worked out; none without such a mask.
    const std::vector<QRect> regions = blurMaskVideoBoxes(sanitized(uniforms), video->size());
    if (regions.empty())
        return nullptr;
    // Keep the sigma (and so the kernel) while the asked one stays within 0.5.
    if (videoBlurSize_ != video->size() || std::abs(videoBlurSigma_ - sigma) > 0.5f) {
        videoBlurSize_ = video->size();
        videoBlurSigma_ = sigma;
    }
    return videoBlur_->run(*video, videoBlurSigma_, regions);
}

bool GlCompositor::begin()
{
    if (!device_->makeCurrent())
        return false;
    device_->collectGarbage();
    QOpenGLExtraFunctions* gl = device_->gl();
    gl->glBindVertexArray(vertexArray_);
    // The binding points belong to the context: another compositor on the
    // same device may have taken them since.
    for (GLuint binding = 0; binding < 4; ++binding)
        gl->glBindBufferBase(GL_UNIFORM_BUFFER, binding, uniformBuffers_[binding]);
    return true;
}

void GlCompositor::uploadScene(const Uniforms& uniforms)
{
    QOpenGLExtraFunctions* gl = device_->gl();
    const Uniforms safe = sanitized(uniforms);
    gl->glBindBuffer(GL_UNIFORM_BUFFER, uniformBuffers_[ShaderLibrary::SceneBinding]);
    gl->glBufferData(GL_UNIFORM_BUFFER, sizeof safe, &safe, GL_STREAM_DRAW);
    const SceneConstants constants = SceneConstants::from(safe);
    gl->glBindBuffer(GL_UNIFORM_BUFFER, uniformBuffers_[ShaderLibrary::DerivedBinding]);
    gl->glBufferData(GL_UNIFORM_BUFFER, sizeof constants, &constants, GL_STREAM_DRAW);
}

void GlCompositor::uploadOverlay(const OverlayDraw& draw, const Uniforms& uniforms)
{
    QOpenGLExtraFunctions* gl = device_->gl();
    OverlayUniforms record = draw.uniforms;
    record.linearBlend = uniforms.linearBlend;
    gl->glBindBuffer(GL_UNIFORM_BUFFER, uniformBuffers_[ShaderLibrary::OverlayBinding]);
    gl->glBufferData(GL_UNIFORM_BUFFER, sizeof record, &record, GL_STREAM_DRAW);
    if (draw.cameraExtra) {
        gl->glBindBuffer(GL_UNIFORM_BUFFER, uniformBuffers_[ShaderLibrary::CameraBinding]);
        gl->glBufferData(GL_UNIFORM_BUFFER, sizeof(CameraExtraUniforms), &*draw.cameraExtra, GL_STREAM_DRAW);
    }
}

void GlCompositor::bindTarget(const RenderTarget& target)
{
    QOpenGLExtraFunctions* gl = device_->gl();
    gl->glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    gl->glViewport(0, 0, target.size.width(), target.size.height());
    if (scissor_.isValid()) {
        gl->glEnable(GL_SCISSOR_TEST);
        gl->glScissor(scissor_.x(), scissor_.y(), scissor_.width(), scissor_.height());
    } else {
        gl->glDisable(GL_SCISSOR_TEST);
    }
}

void GlCompositor::bindSceneTextures(const SceneTextures& textures)
{
    bindTexture(0, textures.video);
    bindTexture(1, textures.background);
    bindTexture(2, textures.blurred ? textures.blurred : textures.video);
}

std::vector<QRect> GlCompositor::overlayRegions(const std::vector<OverlayDraw>& overlays, const Uniforms& uniforms,
                                                QSize size)
{
    const QRect bounds(QPoint(0, 0), size);
    const int chipReach = [&] {
        const int levels = GaussianBlur::levelsFor(chipSigma(uniforms, size), size);
        return (9 << levels) + (4 << levels);
    }();
    std::vector<QRect> regions;
    for (const OverlayDraw& draw : overlays) {
        const int grow = draw.kind == OverlayDraw::Kind::chip ? chipReach : 2;
        const QRect region =
            overlayQuad(draw, uniforms, size).toAlignedRect().adjusted(-grow, -grow, grow, grow).intersected(bounds);
        if (!region.isEmpty())
            regions.push_back(region);
    }
    // Merged until no two overlap, so every overlay lies in exactly one region.
    mergeOverlapping(regions);
    return regions;
}

void GlCompositor::render(const RenderTarget& target, const GpuTextureRef& videoTexture,
                          const GpuTextureRef& backgroundTexture, float videoBlurSigma, const Uniforms& uniforms,
                          const std::vector<OverlayDraw>& overlays)
{
    if (target.size.isEmpty() || !begin())
        return;
    if (!ensureRenderTexture(sceneTexture_, target.size))
        return;
    std::vector<OverlayDraw> chips;
    std::vector<OverlayDraw> others;
    for (const OverlayDraw& draw : overlays)
        (draw.kind == OverlayDraw::Kind::chip ? chips : others).push_back(draw);
    // Where no overlay lies, the scene goes straight into the target: the
    // same pixels the half-float scene and the resolve would give there.
    // Within the overlays' regions the whole pipeline runs, scissored.
    const std::vector<QRect> regions = overlayRegions(overlays, uniforms, target.size);
    double covered = 0;
    for (const QRect& region : regions)
        covered += double(region.width()) * region.height();
    SceneTextures textures{videoTexture, backgroundTexture, nullptr};
    if (covered > 0.5 * target.size.width() * target.size.height()) {
        textures.blurred = blurredVideo(videoTexture, videoBlurSigma, uniforms);
        renderComplete(target, textures, uniforms, others, chips);
    } else if (regions.empty()) {
        textures.blurred = blurredVideo(videoTexture, videoBlurSigma, uniforms);
        drawDirectScene(target, textures, uniforms);
    } else {
        renderRegions(target, textures, videoBlurSigma, uniforms, others, chips, regions);
    }
}

void GlCompositor::renderComplete(const RenderTarget& target, const SceneTextures& textures, const Uniforms& uniforms,
                                  const std::vector<OverlayDraw>& others, const std::vector<OverlayDraw>& chips)
{
    drawScene(sceneTexture_->target(), textures, uniforms, others);
    drawChips(chips, *sceneTexture_, uniforms);
    drawResolve(*sceneTexture_, target, uniforms);
}

void GlCompositor::renderRegions(const RenderTarget& target, SceneTextures textures, float videoBlurSigma,
                                 const Uniforms& uniforms, const std::vector<OverlayDraw>& others,
                                 const std::vector<OverlayDraw>& chips, const std::vector<QRect>& regions)
{
    // Each pass covers every region before the next begins: a software
    // renderer finishes all queued work whenever a pass reads what the one
    // before it drew, so passes per region would multiply those waits. For
    // the same reason the target is drawn last: the resolve of the regions,
    // the chips laid over the finished scene and the direct scene elsewhere,
    // after one wait for what they read.
    const Uniforms safe = sanitized(uniforms);
    scissor_ = {};
    // The blurred video is worked out before the regions' scene only when a
    // blur mask reaches into a region; otherwise after it, so that the
    // blur's first wait also covers the scene and the chips' blur waits for
    // nothing more.
    const bool regionsBlurred = blurMaskReaches(safe, target.size, regions);
    if (regionsBlurred)
        textures.blurred = blurredVideo(textures.video, videoBlurSigma, uniforms);
    if (!drawZonedScene(sceneTexture_->target(), textures, uniforms, regions, false))
        drawPlainScene(sceneTexture_->target(), textures, safe, regions, false);
    // Every overlay lies inside its own region.
    drawOverlays(others, safe, nullptr);
    if (!regionsBlurred)
        textures.blurred = blurredVideo(textures.video, videoBlurSigma, uniforms);

    // Chips go straight into the target, each over what the resolve wrote;
    // when two may share a pixel, the later chip must blend over the earlier
    // one, and all are blended into the scene before the resolve instead.
    const ChipLayout layout = layOutChips(chips, uniforms, target.size);
    GpuTextureRef backdrop;
    if (!layout.apart)
        drawChips(chips, *sceneTexture_, uniforms);
    else if (!layout.placed.empty())
        backdrop = chipBlur_->run(*sceneTexture_->texture(), chipSigma(uniforms, target.size), layout.boxes);
    for (const QRect& region : regions) {
        scissor_ = region;
        drawResolve(*sceneTexture_, target, uniforms);
    }
    scissor_ = {};
    device_->gl()->glDisable(GL_SCISSOR_TEST);
    if (backdrop)
        drawChipsOverScene(target, layout.placed, backdrop, safe);
    drawDirectScene(target, textures, uniforms, regions);
}

bool GlCompositor::drawPlainScene(const RenderTarget& into, const SceneTextures& textures, const Uniforms& safe,
                                  const std::vector<QRect>& parts, bool writesOutput)
{
    QOpenGLExtraFunctions* gl = device_->gl();
    bindTarget(into);
    gl->glDisable(GL_BLEND);
    gl->glBindVertexArray(vertexArray_);
    uploadScene(safe);
    const SceneVariant variant{.blurredVideo = textures.blurred != nullptr, .writesOutput = writesOutput};
    QOpenGLShaderProgram* program =
        shaders_->program(compositorVertex, QStringLiteral("compositor_fragment"), variant.definitions(safe));
    if (program) {
        program->bind();
        bindSceneTextures(textures);
    } else {
        // The triangle would cover every pixel; without it, start from black.
        gl->glClearColor(0, 0, 0, 1);
    }
    gl->glEnable(GL_SCISSOR_TEST);
    for (const QRect& part : parts) {
        gl->glScissor(part.x(), part.y(), part.width(), part.height());
        if (program)
            gl->glDrawArrays(GL_TRIANGLES, 0, 3);
        else
            gl->glClear(GL_COLOR_BUFFER_BIT);
    }
    gl->glDisable(GL_SCISSOR_TEST);
    return program != nullptr;
}

void GlCompositor::drawScene(const RenderTarget& into, const SceneTextures& textures, const Uniforms& uniforms,
                             const std::vector<OverlayDraw>& overlays)
{
    const Uniforms safe = sanitized(uniforms);
    if (drawPlainScene(into, textures, safe, {QRect(QPoint(0, 0), into.size)}, false))
        drawOverlays(overlays, safe, nullptr);
}

void GlCompositor::drawDirectScene(const RenderTarget& into, const SceneTextures& textures, const Uniforms& uniforms,
                                   const std::vector<QRect>& skipped)
{
    // The skipped regions are left out: the full pipeline writes them later.
    const std::vector<QRect> whole{QRect(QPoint(0, 0), into.size)};
    if (!drawZonedScene(into, textures, uniforms, subtracted(whole, skipped), true))
        drawPlainScene(into, textures, sanitized(uniforms), whole, true);
}

bool GlCompositor::zonePrograms(const Uniforms& safe, bool hasBlur, bool writesOutput,
                                const std::vector<MaskArea>& masks, ZonePrograms& programs)
{
    // Away from the mask areas the variants leave the masks out (but for
    // the dimming of highlights); near each area, a variant that works out
    // only the slots reaching it.
    const bool masked = maskSlotCount(safe) > 0;
    auto variant = [&](SceneVariant wanted) {
        wanted.writesOutput = writesOutput;
        return shaders_->program(zoneVertex, QStringLiteral("compositor_fragment"), wanted.definitions(safe));
    };
    programs.outside = variant({.outside = true, .farFromMasks = masked});
    programs.rimFar = variant({.farFromMasks = masked});
    programs.interiorFar = variant({.interior = true, .farFromMasks = masked});
    if (!programs.outside || !programs.rimFar || !programs.interiorFar)
        return false;
    for (const MaskArea& area : masks) {
        programs.near.push_back({variant({.blurredVideo = hasBlur, .maskSlots = area.slotBits}),
                                 variant({.blurredVideo = hasBlur, .interior = true, .maskSlots = area.slotBits})});
        if (!programs.near.back().rim || !programs.near.back().interior)
            return false;
    }
    return true;
}

OutsideLayerCache::Step GlCompositor::outsideLayerStep(const Uniforms& safe, QSize size,
                                                       const GpuTextureRef& background,
                                                       QOpenGLShaderProgram*& layerCopy)
{
    OutsideLayerCache::Step step = outsideCache_.step(safe, size, background);
    layerCopy = shaders_->program(zoneVertex, QStringLiteral("layer_copy_fragment"),
                                  "#define INTERIOR 0\n#define GLARE 0\n#define CONTINUOUS 0\n");
    const bool ready = step == OutsideLayerCache::Step::copy
                           ? outsideTexture_ != nullptr
                           : ensureRenderTexture(outsideTexture_, size, GpuTexture::Format::Rgba8);
    if (!layerCopy || !ready) {
        outsideCache_.forget();
        step = OutsideLayerCache::Step::draw;
    }
    return step;
}

bool GlCompositor::drawZonedScene(const RenderTarget& into, const SceneTextures& textures, const Uniforms& uniforms,
                                  const std::vector<QRect>& parts, bool writesOutput)
{
    // Each zone of the target (SceneZones: off the card, its rim, the
    // content's interior) gets the variant that works out only what shows
    // there, and the masks only within their areas. Scissors keep each draw
    // to its part of the target.
    const Uniforms safe = sanitized(uniforms);
    const std::vector<MaskArea> masks = maskAreas(safe, into.size);
    ZonePrograms programs;
    if (!zonePrograms(safe, textures.blurred != nullptr, writesOutput, masks, programs) || !ensureZoneBuffer())
        return false;
    const SceneZones zones = SceneZones::of(safe, into.size);
    const ZoneMesh mesh = ZoneMesh::build(zones, parts, masks, into.size);
    // A still look keeps its outside zone (8-bit output) and copies it.
    OutsideLayerCache::Step outsideStep = OutsideLayerCache::Step::draw;
    QOpenGLShaderProgram* layerCopy = nullptr;
    if (writesOutput && !zones.outside.empty())
        outsideStep = outsideLayerStep(safe, into.size, textures.background, layerCopy);

    QOpenGLExtraFunctions* gl = device_->gl();
    bindTarget(into);
    gl->glDisable(GL_BLEND);
    gl->glBindVertexArray(zoneArray_);
    gl->glBindBuffer(GL_ARRAY_BUFFER, zoneBuffer_);
    gl->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mesh.points.size() * sizeof(float)), mesh.points.data(),
                     GL_STREAM_DRAW);
    uploadScene(safe);
    bindSceneTextures(textures);
    if (outsideStep == OutsideLayerCache::Step::fill) {
        // The whole outside zone (listed first) into the kept layer.
        gl->glBindFramebuffer(GL_FRAMEBUFFER, outsideTexture_->target().framebuffer);
        gl->glDisable(GL_SCISSOR_TEST);
        programs.outside->bind();
        gl->glDrawArrays(GL_TRIANGLES, 0, GLsizei(mesh.outsideCount));
        outsideCache_.filled();
        bindTarget(into);
    }
    if (outsideStep != OutsideLayerCache::Step::draw)
        bindTexture(3, outsideTexture_->texture());
    QOpenGLShaderProgram* outsideProgram = outsideStep == OutsideLayerCache::Step::draw ? programs.outside : layerCopy;
    gl->glEnable(GL_SCISSOR_TEST);
    for (const ZoneMesh::PartDraw& draw : mesh.draws) {
        gl->glScissor(draw.part.x(), draw.part.y(), draw.part.width(), draw.part.height());
        const ZonePrograms::Near* near = draw.nearArea >= 0 ? &programs.near[size_t(draw.nearArea)] : nullptr;
        QOpenGLShaderProgram* zoneProgram[ZoneMesh::zoneCount] = {
            outsideProgram, near ? near->rim : programs.rimFar, near ? near->interior : programs.interiorFar};
        for (int zone = 0; zone < ZoneMesh::zoneCount; ++zone) {
            if (draw.count[zone] == 0)
                continue;
            zoneProgram[zone]->bind();
            gl->glDrawArrays(GL_TRIANGLES, GLint(draw.first[zone]), GLsizei(draw.count[zone]));
        }
    }
    gl->glDisable(GL_SCISSOR_TEST);
    gl->glBindVertexArray(vertexArray_);
    return true;
}

void GlCompositor::renderAveraged(const RenderTarget& target, const GpuTextureRef& videoTexture,
                                  const GpuTextureRef& backgroundTexture, const std::vector<Sample>& samples)
{
    if (samples.empty() || target.size.isEmpty() || !begin())
        return;
    const Sample& last = samples.back();
    if (samples.size() == 1 || !ensureRenderTexture(accumulator_, target.size)
        || !ensureRenderTexture(sceneTexture_, target.size)) {
        render(target, videoTexture, backgroundTexture, last.videoBlurSigma, last.uniforms, last.overlays);
        return;
    }
    QOpenGLShaderProgram* accumulate = shaders_->program(plainVertex, QStringLiteral("accumulate_fragment"));
    if (!accumulate)
        return;
    QOpenGLExtraFunctions* gl = device_->gl();
    const float share = 1.0f / float(samples.size());
    for (const Sample& sample : samples) {
        std::vector<OverlayDraw> others;
        std::copy_if(sample.overlays.begin(), sample.overlays.end(), std::back_inserter(others),
                     [](const OverlayDraw& draw) { return draw.kind != OverlayDraw::Kind::chip; });
        const SceneTextures textures{videoTexture, backgroundTexture,
                                     blurredVideo(videoTexture, sample.videoBlurSigma, sample.uniforms)};
        drawScene(sceneTexture_->target(), textures, sample.uniforms, others);

        bindTarget(accumulator_->target());
        if (&sample == &samples.front()) {
            gl->glClearColor(0, 0, 0, 0);
            gl->glClear(GL_COLOR_BUFFER_BIT);
        }
        gl->glEnable(GL_BLEND);
        gl->glBlendFunc(GL_ONE, GL_ONE);
        accumulate->bind();
        accumulate->setUniformValue("scale", share);
        bindTexture(0, sceneTexture_->texture());
        gl->glDrawArrays(GL_TRIANGLES, 0, 3);
        gl->glDisable(GL_BLEND);
    }
    std::vector<OverlayDraw> chips;
    std::copy_if(last.overlays.begin(), last.overlays.end(), std::back_inserter(chips),
                 [](const OverlayDraw& draw) { return draw.kind == OverlayDraw::Kind::chip; });
    drawChips(chips, *accumulator_, last.uniforms);
    drawResolve(*accumulator_, target, samples.front().uniforms);
}

void GlCompositor::drawOverlays(const std::vector<OverlayDraw>& draws, const Uniforms& uniforms,
                                const GpuTextureRef& backdrop)
{
    if (draws.empty())
        return;
    QOpenGLExtraFunctions* gl = device_->gl();
    gl->glEnable(GL_BLEND);
    gl->glBlendEquation(GL_FUNC_ADD);
    gl->glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    for (const OverlayDraw& draw : draws)
        drawOverlay(draw, uniforms, backdrop);
    gl->glDisable(GL_BLEND);
}

void GlCompositor::drawOverlay(const OverlayDraw& draw, const Uniforms& uniforms, const GpuTextureRef& backdrop)
{
    // A camera draw carries its own record; without one there is no bubble to draw.
    if (draw.kind == OverlayDraw::Kind::camera && !draw.cameraExtra)
        return;
    QOpenGLShaderProgram* program = shaders_->program(overlayVertex, fragmentFor(draw.kind));
    if (!program)
        return;
    uploadOverlay(draw, uniforms);
    program->bind();
    const bool textured = draw.kind == OverlayDraw::Kind::cursor || draw.kind == OverlayDraw::Kind::camera
                       || draw.kind == OverlayDraw::Kind::chip;
    if (textured)
        bindTexture(0, draw.texture);
    if (backdrop)
        bindTexture(1, backdrop);
    device_->gl()->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void GlCompositor::drawChips(const std::vector<OverlayDraw>& chips, GpuRenderTexture& into, const Uniforms& uniforms)
{
    // The backdrop is the finished scene under the chips, blurred; only the
    // part around the chips (of the current region) is worked out. Regions
    // are in the target's pixels with GL rows (bottom-up).
    const QSize size = into.size();
    std::vector<OverlayDraw> drawn;
    std::vector<QRect> quads; // each chip's own, so that chips far apart do not blur all between them
    for (const OverlayDraw& chip : chips) {
        const QRect quad = chipBox(chip, uniforms, size);
        if (scissor_.isValid() && !scissor_.intersects(quad))
            continue;
        drawn.push_back(chip);
        if (const QRect inside = quad.intersected(QRect(QPoint(0, 0), size)); !inside.isEmpty())
            quads.push_back(inside);
    }
    if (drawn.empty() || quads.empty())
        return;
    const GpuTextureRef backdrop = chipBlur_->run(*into.texture(), chipSigma(uniforms, size), quads);
    if (!backdrop)
        return;
    bindTarget(into.target());
    device_->gl()->glBindVertexArray(vertexArray_);
    uploadScene(uniforms);
    drawOverlays(drawn, uniforms, backdrop);
}

void GlCompositor::drawChipsOverScene(const RenderTarget& target, const std::vector<OverlayDraw>& chips,
                                      const GpuTextureRef& backdrop, const Uniforms& safe)
{
    QOpenGLShaderProgram* program =
        shaders_->program(overlayVertex, QStringLiteral("chip_over_scene_fragment"), resolveDefinitions(safe));
    if (!program)
        return;
    QOpenGLExtraFunctions* gl = device_->gl();
    bindTarget(target);
    gl->glDisable(GL_BLEND);
    gl->glBindVertexArray(vertexArray_);
    uploadScene(safe);
    program->bind();
    bindTexture(1, backdrop);
    bindTexture(2, sceneTexture_->texture());
    for (const OverlayDraw& chip : chips) {
        uploadOverlay(chip, safe);
        bindTexture(0, chip.texture);
        gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
}

void GlCompositor::drawResolve(const GpuRenderTexture& from, const RenderTarget& into, const Uniforms& uniforms)
{
    QOpenGLShaderProgram* program = shaders_->program(compositorVertex, QStringLiteral("resolve_fragment"),
                                                      resolveDefinitions(uniforms));
    QOpenGLExtraFunctions* gl = device_->gl();
    bindTarget(into);
    gl->glDisable(GL_BLEND);
    if (!program) {
        gl->glClearColor(0, 0, 0, 0);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    // The pass writes every pixel (of the scissor): no clear before it.
    gl->glBindVertexArray(vertexArray_);
    uploadScene(uniforms);
    program->bind();
    bindTexture(0, from.texture());
    gl->glDrawArrays(GL_TRIANGLES, 0, 3);
}

void GlCompositor::renderOverlays(const RenderTarget& target, const QRect& part, QSize canvas,
                                  const Uniforms& uniforms, const std::vector<OverlayDraw>& overlays)
{
    if (target.size.isEmpty() || part.isEmpty() || !begin())
        return;
    QOpenGLExtraFunctions* gl = device_->gl();
    scissor_ = {};
    gl->glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    gl->glDisable(GL_SCISSOR_TEST);
    gl->glClearColor(0, 0, 0, 0);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    // The whole canvas's viewport, shifted so that the part's bottom-left
    // pixel lands on the target's first one; the rest falls outside.
    gl->glViewport(-part.x(), part.bottom() + 1 - canvas.height(), canvas.width(), canvas.height());
    const Uniforms safe = sanitized(uniforms);
    uploadScene(safe);
    std::vector<OverlayDraw> others;
    std::copy_if(overlays.begin(), overlays.end(), std::back_inserter(others),
                 [](const OverlayDraw& draw) { return draw.kind != OverlayDraw::Kind::chip; });
    drawOverlays(others, safe, nullptr);
}

GpuTextureRef GlCompositor::blurredImageTexture(const GpuTextureRef& image, float sigma)
{
    if (!image || sigma <= 0.5f || !begin())
        return nullptr;
    GaussianBlur blur(*device_, *shaders_);
    GpuTextureRef result = blur.run(*image, sigma);
    finish();
    return result;
}

void GlCompositor::finish()
{
    if (device_->makeCurrent())
        device_->gl()->glFinish();
}

} // namespace ostrel
