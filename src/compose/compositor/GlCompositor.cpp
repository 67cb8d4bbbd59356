#include "compose/compositor/GlCompositor.h"

#include "compose/compositor/ArrowCursorImage.h"
#include "compose/compositor/CardProjection.h"
#include "compose/compositor/GaussianBlur.h"
#include "compose/compositor/KeystrokeImage.h"
#include "compose/compositor/SceneZones.h"
#include "compose/compositor/SceneConstants.h"
#include "compose/compositor/ShaderLibrary.h"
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

// Merges rectangles until no two overlap.
// What mergeOverlapping joins: plain rectangles, or mask areas with the
// slots that reach them.
const QRect& boundsOfItem(const QRect& rect)
{
    return rect;
}

const QRect& boundsOfItem(const GlCompositor::MaskArea& area)
{
    return area.bounds;
}

void absorbItem(QRect& into, const QRect& other)
{
    into |= other;
}

void absorbItem(GlCompositor::MaskArea& into, const GlCompositor::MaskArea& other)
{
    into.bounds |= other.bounds;
    into.slotBits |= other.slotBits;
}

// Joins overlapping items until no two overlap.
template <typename Item>
void mergeOverlapping(std::vector<Item>& items)
{
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < items.size() && !merged; ++i) {
            for (size_t j = i + 1; j < items.size() && !merged; ++j) {
                if (boundsOfItem(items[i]).intersects(boundsOfItem(items[j]))) {
                    absorbItem(items[i], items[j]);
                    items.erase(items.begin() + long(j));
                    merged = true;
                }
            }
        }
    }
}

int maskSlots(const Uniforms& u)
{
    return std::clamp(int(std::lround(u.maskCount)), 0, 4);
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
    if (!shaders_->program(compositorVertex, QStringLiteral("compositor_fragment"), sceneDefinitions(plain, false)))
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

QByteArray GlCompositor::sceneDefinitions(const Uniforms& u, bool hasBlurredVideo, bool encode, bool interior,
                                          bool masksFar, bool outside, unsigned maskSlots)
{
    const int backgroundMode = u.bgNone >= 0.5f ? 0 : u.hasBgImage >= 0.5f ? 2 : 1;
    int maskCount = std::clamp(int(std::lround(u.maskCount)), 0, 4);
    if (masksFar) {
        // Away from the masks they only dim, and only when a highlight is on.
        float farDim = 0;
        for (int slot = 0; slot < maskCount; ++slot)
            farDim = std::max(farDim, u.maskParams[slot].w * (1 - u.maskParams[slot].z));
        if (!(u.maskDim * farDim > 0))
            maskCount = 0;
    }
    if (masksFar)
        maskSlots = 0xf;
    maskSlots &= (1u << maskCount) - 1;
    bool blurMask = false;
    for (int slot = 0; slot < maskCount; ++slot)
        blurMask = blurMask || ((maskSlots >> slot & 1) && u.maskParams[slot].z >= 0.5f);
    QByteArray definitions;
    auto define = [&](const char* name, int value) {
        definitions += "#define " + QByteArray(name) + ' ' + QByteArray::number(value) + '\n';
    };
    define("BG_MODE", backgroundMode);
    define("CONTINUOUS", u.cornerStyle >= 0.5f);
    define("INSET", u.contentInset > 0);
    define("MASK_COUNT", maskCount);
    define("MASK_SLOTS", int(maskSlots));
    define("BLUR", blurMask && hasBlurredVideo);
    define("TILT", u.tiltOn >= 0.5f);
    define("GLARE", u.glareAmount > 0);
    define("SHADOW", u.shadowOpacity > 0);
    define("LINEAR", u.linearBlend >= 0.5f);
    define("P3", u.videoP3ToSrgb >= 0.5f);
    define("ENCODE", encode);
    define("INTERIOR", interior);
    define("MASKS_FAR", masksFar && maskCount > 0);
    define("OUTSIDE", outside);
    return definitions + (encode ? resolveDefinitions(u).replace("#define LINEAR 1\n", "").replace("#define LINEAR 0\n", "")
                                 : QByteArray("#define OPAQUE 0\n"));
}

QByteArray GlCompositor::resolveDefinitions(const Uniforms& u)
{
    const bool opaque = u.bgNone < 0.5f && u.hasBgImage < 0.5f && u.bgTop.w >= 1 && u.bgBottom.w >= 1;
    return QByteArray("#define LINEAR ") + (u.linearBlend >= 0.5f ? "1" : "0") + "\n#define OPAQUE " + (opaque ? "1" : "0") + "\n";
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
    // The blurred video shows only inside blur masks: only their boxes (each
    // on its own), with the feather and a texel for the bilinear read (video
    // pixels, texture rows from the picture's top), are worked out; none
    // without such a mask.
    const Uniforms u = sanitized(uniforms);
    const QSize size = video->size();
    std::vector<QRect> regions;
    for (int slot = 0; slot < maskSlots(u); ++slot) {
        const Float4 rect = u.maskRect[slot];
        if (u.maskParams[slot].z < 0.5f || u.maskParams[slot].w <= 0)
            continue;
        const double reach = std::max(u.maskParams[slot].y, 1.0f) * 0.5 + 2;
        const QRectF box(QPointF((rect.x - rect.z) * size.width() - reach, (rect.y - rect.w) * size.height() - reach),
                         QPointF((rect.x + rect.z) * size.width() + reach, (rect.y + rect.w) * size.height() + reach));
        if (const QRect region = box.toAlignedRect().intersected(QRect(QPoint(0, 0), size)); !region.isEmpty())
            regions.push_back(region);
    }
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

std::vector<QRect> GlCompositor::overlayRegions(const std::vector<OverlayDraw>& overlays, const Uniforms& uniforms,
                                                   QSize size)
{
    const double scaleX = size.width() / std::max(1.0f, uniforms.canvasSize.x);
    const double scaleY = size.height() / std::max(1.0f, uniforms.canvasSize.y);
    const QRect bounds(QPoint(0, 0), size);
    const int chipReach = [&] {
        const int levels = GaussianBlur::levelsFor(chipSigma(uniforms, size), size);
        return (9 << levels) + (4 << levels);
    }();
    std::vector<QRect> regions;
    for (const OverlayDraw& draw : overlays) {
        const auto& u = draw.uniforms;
        const QRectF quad(u.origin.x * scaleX, size.height() - (u.origin.y + u.size.y) * scaleY, u.size.x * scaleX,
                          u.size.y * scaleY);
        const int grow = draw.kind == OverlayDraw::Kind::chip ? chipReach : 2;
        const QRect region = quad.toAlignedRect().adjusted(-grow, -grow, grow, grow).intersected(bounds);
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
    if (covered > 0.5 * target.size.width() * target.size.height()) {
        const GpuTextureRef blurred = blurredVideo(videoTexture, videoBlurSigma, uniforms);
        renderComplete(target, videoTexture, backgroundTexture, blurred, uniforms, others, chips);
        return;
    }
    if (regions.empty()) {
        const GpuTextureRef blurred = blurredVideo(videoTexture, videoBlurSigma, uniforms);
        encodeDirectScene(target, videoTexture, backgroundTexture, blurred, uniforms, regions);
    } else {
        renderRegions(target, videoTexture, backgroundTexture, videoBlurSigma, uniforms, others, chips, regions);
    }
}

void GlCompositor::renderRegions(const RenderTarget& target, const GpuTextureRef& video,
                                 const GpuTextureRef& background, float videoBlurSigma,
                                 const Uniforms& uniforms, const std::vector<OverlayDraw>& others,
                                 const std::vector<OverlayDraw>& chips, const std::vector<QRect>& regions)
{
    // Each pass covers every region before the next begins: a software
    // renderer finishes all queued work whenever a pass reads what the one
    // before it drew, so passes per region would multiply those waits. For
    // the same reason the target is drawn last: the resolve of the regions,
    // the chips laid over the finished scene and the direct scene elsewhere,
    // after one wait for what they read.
    QOpenGLExtraFunctions* gl = device_->gl();
    const Uniforms safe = sanitized(uniforms);
    scissor_ = {};
    // The blurred video is worked out before the regions' scene only when a
    // blur mask reaches into a region; otherwise after it, so that the
    // blur's first wait also covers the scene and the chips' blur waits for
    // nothing more.
    bool regionsBlurred = false;
    for (const MaskArea& area : maskAreaSlots(safe, target.size)) {
        for (int slot = 0; slot < maskSlots(safe); ++slot) {
            if (!(area.slotBits >> slot & 1) || safe.maskParams[slot].z < 0.5f)
                continue;
            for (const QRect& region : regions)
                regionsBlurred = regionsBlurred || area.bounds.intersects(region);
        }
    }
    GpuTextureRef blurred = regionsBlurred ? blurredVideo(video, videoBlurSigma, uniforms) : nullptr;
    if (!encodeZonedScene(sceneTexture_->target(), video, background, blurred, uniforms, regions, false)) {
        // Without the zones' variants, the one full variant over each region.
        bindTarget(sceneTexture_->target());
        gl->glDisable(GL_BLEND);
        gl->glBindVertexArray(vertexArray_);
        uploadScene(safe);
        QOpenGLShaderProgram* program = shaders_->program(compositorVertex, QStringLiteral("compositor_fragment"),
                                                          sceneDefinitions(safe, blurred != nullptr));
        if (program) {
            program->bind();
            bindTexture(0, video);
            bindTexture(1, background);
            bindTexture(2, blurred ? blurred : video);
        } else {
            gl->glClearColor(0, 0, 0, 1);
        }
        gl->glEnable(GL_SCISSOR_TEST);
        for (const QRect& region : regions) {
            gl->glScissor(region.x(), region.y(), region.width(), region.height());
            if (program)
                gl->glDrawArrays(GL_TRIANGLES, 0, 3);
            else
                gl->glClear(GL_COLOR_BUFFER_BIT);
        }
        gl->glDisable(GL_SCISSOR_TEST);
    }
    // Every overlay lies inside its own region.
    if (!others.empty()) {
        gl->glEnable(GL_BLEND);
        gl->glBlendEquation(GL_FUNC_ADD);
        gl->glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        for (const OverlayDraw& draw : others)
            encodeOverlay(draw, safe, nullptr);
        gl->glDisable(GL_BLEND);
    }
    if (!regionsBlurred)
        blurred = blurredVideo(video, videoBlurSigma, uniforms);
    // Chips go straight into the target, each over what the resolve wrote;
    // when two may share a pixel, the later chip must blend over the earlier
    // one, and all are blended into the scene before the resolve instead.
    const QRect bounds(QPoint(0, 0), target.size);
    std::vector<OverlayDraw> placed;
    std::vector<QRect> boxes;
    bool apart = true;
    for (const OverlayDraw& chip : chips) {
        const QRect box = chipBox(chip, uniforms, target.size).intersected(bounds);
        if (box.isEmpty())
            continue;
        for (const QRect& other : boxes)
            apart = apart && !other.intersects(box);
        placed.push_back(chip);
        boxes.push_back(box);
    }
    GpuTextureRef backdrop;
    if (!apart)
        encodeChips(chips, *sceneTexture_, uniforms);
    else if (!placed.empty())
        backdrop = chipBlur_->run(*sceneTexture_->texture(), chipSigma(uniforms, target.size), boxes);
    for (const QRect& region : regions) {
        scissor_ = region;
        encodeResolve(*sceneTexture_, target, uniforms);
    }
    scissor_ = {};
    gl->glDisable(GL_SCISSOR_TEST);
    QOpenGLShaderProgram* overScene = backdrop ? shaders_->program(overlayVertex, QStringLiteral("chip_over_scene_fragment"),
                                                                   resolveDefinitions(safe))
                                               : nullptr;
    if (overScene) {
        bindTarget(target);
        gl->glDisable(GL_BLEND);
        gl->glBindVertexArray(vertexArray_);
        uploadScene(safe);
        overScene->bind();
        bindTexture(1, backdrop);
        bindTexture(2, sceneTexture_->texture());
        for (const OverlayDraw& chip : placed) {
            OverlayUniforms record = chip.uniforms;
            record.linearBlend = safe.linearBlend;
            gl->glBindBuffer(GL_UNIFORM_BUFFER, uniformBuffers_[ShaderLibrary::OverlayBinding]);
            gl->glBufferData(GL_UNIFORM_BUFFER, sizeof record, &record, GL_STREAM_DRAW);
            bindTexture(0, chip.texture);
            gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
    }
    encodeDirectScene(target, video, background, blurred, uniforms, regions);
}

QRect GlCompositor::chipBox(const OverlayDraw& chip, const Uniforms& uniforms, QSize size)
{
    const double scaleX = size.width() / std::max(1.0f, uniforms.canvasSize.x);
    const double scaleY = size.height() / std::max(1.0f, uniforms.canvasSize.y);
    const auto& u = chip.uniforms;
    return QRectF(u.origin.x * scaleX, size.height() - (u.origin.y + u.size.y) * scaleY, u.size.x * scaleX,
                  u.size.y * scaleY)
        .toAlignedRect();
}

float GlCompositor::chipSigma(const Uniforms& uniforms, QSize size)
{
    const double scaleY = size.height() / std::max(1.0f, uniforms.canvasSize.y);
    return std::max(float(uniforms.canvasSize.y * 0.016 * scaleY), 0.6f);
}

namespace {

// The parts of outer that inner leaves: up to four bands around it.
std::vector<QRect> around(const QRect& outer, const QRect& inner)
{
    const QRect cut = inner.intersected(outer);
    if (cut.isEmpty())
        return {outer};
    const QRect bands[] = {
        QRect(QPoint(outer.left(), cut.bottom() + 1), outer.bottomRight()),
        QRect(outer.topLeft(), QPoint(outer.right(), cut.top() - 1)),
        QRect(QPoint(outer.left(), cut.top()), QPoint(cut.left() - 1, cut.bottom())),
        QRect(QPoint(cut.right() + 1, cut.top()), QPoint(outer.right(), cut.bottom())),
    };
    std::vector<QRect> parts;
    for (const QRect& band : bands)
        if (band.isValid() && !band.isEmpty())
            parts.push_back(band);
    return parts;
}

// What is left of the parts once the holes are cut out of them.
std::vector<QRect> without(std::vector<QRect> parts, const std::vector<QRect>& holes)
{
    for (const QRect& hole : holes) {
        std::vector<QRect> left;
        for (const QRect& part : parts)
            for (const QRect& piece : around(part, hole))
                left.push_back(piece);
        parts.swap(left);
    }
    return parts;
}

} // namespace

namespace {

// A mask's box with its feather, in target pixels (GL rows): the bounds of
// its corners as the card shows them, or the whole target when the card is
// seen edge-on there.
QRect maskBounds(const Uniforms& u, const SceneConstants& k, const CardProjection& projection, int slot, QSize size)
{
    const Float4 rect = u.maskRect[slot];
    const Float4 params = u.maskParams[slot];
    const double reach = std::max(params.y, 1.0f) * 0.5 + 1;
    const double left = rect.x - rect.z - reach / std::max(1.0f, u.videoSize.x);
    const double right = rect.x + rect.z + reach / std::max(1.0f, u.videoSize.x);
    const double top = rect.y - rect.w - reach / std::max(1.0f, u.videoSize.y);
    const double bottom = rect.y + rect.w + reach / std::max(1.0f, u.videoSize.y);
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (double x : {left, right}) {
        for (double y : {top, bottom}) {
            QPointF point;
            if (!projection.toTarget((x - k.contentMap.z) / k.contentMap.x, (y - k.contentMap.w) / k.contentMap.y, point))
                return QRect(QPoint(0, 0), size);
            minX = std::min(minX, point.x());
            maxX = std::max(maxX, point.x());
            minY = std::min(minY, point.y());
            maxY = std::max(maxY, point.y());
        }
    }
    const QRect bounds(QPoint(int(std::floor(minX)) - 2, int(std::floor(minY)) - 2),
                       QPoint(int(std::ceil(maxX)) + 2, int(std::ceil(maxY)) + 2));
    return bounds.intersected(QRect(QPoint(0, 0), size));
}

} // namespace

QRect GlCompositor::blurMaskBounds(const Uniforms& uniforms, QSize size)
{
    const Uniforms u = sanitized(uniforms);
    const SceneConstants k = SceneConstants::from(u);
    const CardProjection projection(u, size);
    QRect bounds;
    for (int slot = 0; slot < maskSlots(u); ++slot)
        if (u.maskParams[slot].z >= 0.5f)
            bounds |= maskBounds(u, k, projection, slot, size);
    return bounds;
}

std::vector<QRect> GlCompositor::maskAreas(const Uniforms& uniforms, QSize size)
{
    std::vector<QRect> areas;
    for (const MaskArea& area : maskAreaSlots(uniforms, size))
        areas.push_back(area.bounds);
    return areas;
}

std::vector<GlCompositor::MaskArea> GlCompositor::maskAreaSlots(const Uniforms& uniforms, QSize size)
{
    const Uniforms u = sanitized(uniforms);
    const SceneConstants k = SceneConstants::from(u);
    const CardProjection projection(u, size);
    std::vector<MaskArea> areas;
    for (int slot = 0; slot < maskSlots(u); ++slot) {
        const QRect bounds = maskBounds(u, k, projection, slot, size);
        if (!bounds.isEmpty())
            areas.push_back({bounds, 1u << slot});
    }
    // Merged until no two overlap, so that every pixel a slot reaches lies
    // in the one area that names it.
    mergeOverlapping(areas);
    return areas;
}

void GlCompositor::encodeDirectScene(const RenderTarget& into, const GpuTextureRef& video,
                                        const GpuTextureRef& background, const GpuTextureRef& blurred,
                                        const Uniforms& uniforms, const std::vector<QRect>& skipped)
{
    // The skipped regions are left out: the full pipeline writes them later.
    if (!encodeZonedScene(into, video, background, blurred, uniforms,
                          without({QRect(QPoint(0, 0), into.size)}, skipped), true))
        encodeScene(into, video, background, blurred, uniforms, {}, true);
}

bool GlCompositor::encodeZonedScene(const RenderTarget& into, const GpuTextureRef& video,
                                    const GpuTextureRef& background, const GpuTextureRef& blurred,
                                    const Uniforms& uniforms, const std::vector<QRect>& parts, bool encode)
{
    // Each zone of the target (SceneZones: off the card, its rim, the
    // content's interior) gets the variant that works out only what shows
    // there, and the masks only within their areas; elsewhere the variants
    // leave the masks out. Scissors keep each draw to its part of the target.
    const Uniforms safe = sanitized(uniforms);
    const bool hasBlur = blurred != nullptr;
    const std::vector<MaskArea> maskAreas = maskAreaSlots(safe, into.size);
    std::vector<QRect> masks;
    for (const MaskArea& area : maskAreas)
        masks.push_back(area.bounds);
    const bool masked = maskSlots(safe) > 0;
    auto variant = [&](bool interior, bool far, bool outside = false, unsigned slotBits = 0xf) {
        return shaders_->program(zoneVertex, QStringLiteral("compositor_fragment"),
                                 sceneDefinitions(safe, hasBlur && !far, encode, interior, far && masked, outside, slotBits));
    };
    QOpenGLShaderProgram* rimFar = variant(false, true);
    QOpenGLShaderProgram* interiorFar = variant(true, true);
    QOpenGLShaderProgram* outside = variant(false, true, true);
    if (!rimFar || !interiorFar || !outside || !ensureZoneBuffer())
        return false;
    // Near each mask area, a variant that works out only the slots reaching it.
    struct NearPrograms {
        QOpenGLShaderProgram* rim = nullptr;
        QOpenGLShaderProgram* interior = nullptr;
    };
    std::vector<NearPrograms> near;
    for (const MaskArea& area : maskAreas) {
        near.push_back({variant(false, false, false, area.slotBits), variant(true, false, false, area.slotBits)});
        if (!near.back().rim || !near.back().interior)
            return false;
    }
    const SceneZones zones = SceneZones::of(safe, into.size);
    // Each part draws only the triangles that reach into it: the vertex
    // shader runs for every vertex a draw names, and the interior's mesh
    // would otherwise be set up again for every part.
    struct PartDraw {
        QRect part;
        const NearPrograms* near = nullptr; // none: far from the masks
        GLint first[3] = {};
        GLsizei count[3] = {};
    };
    std::vector<PartDraw> draws;
    for (const QRect& part : without(parts, masked ? masks : std::vector<QRect>{}))
        draws.push_back({part, nullptr});
    if (masked) {
        for (size_t area = 0; area < maskAreas.size(); ++area)
            for (const QRect& part : parts)
                if (const QRect cut = maskAreas[area].bounds.intersected(part); !cut.isEmpty())
                    draws.push_back({cut, &near[area]});
    }
    std::vector<float> points;
    auto addPoint = [&](const QPointF& point) {
        points.push_back(float(point.x() / into.size.width()));
        points.push_back(float(point.y() / into.size.height()));
    };
    // A still look keeps its outside zone (8-bit output) and copies it.
    OutsideLayerCache::Step outsideStep = OutsideLayerCache::Step::draw;
    QOpenGLShaderProgram* layerCopy = nullptr;
    if (encode && !zones.outside.empty()) {
        outsideStep = outsideCache_.step(safe, into.size, background);
        layerCopy = shaders_->program(zoneVertex, QStringLiteral("layer_copy_fragment"),
                                      "#define INTERIOR 0\n#define GLARE 0\n#define CONTINUOUS 0\n");
        const bool ready = outsideStep == OutsideLayerCache::Step::copy ? outsideTexture_ != nullptr
                                                                        : ensureRenderTexture(outsideTexture_, into.size, GpuTexture::Format::Rgba8);
        if (!layerCopy || !ready) {
            outsideCache_.forget();
            outsideStep = OutsideLayerCache::Step::draw;
        }
    }
    for (const QPointF& point : zones.outside)
        addPoint(point);
    const std::vector<QPointF>* zoneList[3] = {&zones.outside, &zones.rim, &zones.interior};
    for (PartDraw& draw : draws) {
        const QRectF reach = QRectF(draw.part).adjusted(-1, -1, 1, 1);
        for (int zone = 0; zone < 3; ++zone) {
            draw.first[zone] = GLint(points.size() / 2);
            const std::vector<QPointF>& triangles = *zoneList[zone];
            for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
                const QPointF& a = triangles[i];
                const QPointF& b = triangles[i + 1];
                const QPointF& c = triangles[i + 2];
                const double left = std::min({a.x(), b.x(), c.x()}), right = std::max({a.x(), b.x(), c.x()});
                const double low = std::min({a.y(), b.y(), c.y()}), high = std::max({a.y(), b.y(), c.y()});
                if (right < reach.left() || left > reach.right() || high < reach.top() || low > reach.bottom())
                    continue;
                for (const QPointF* point : {&a, &b, &c})
                    addPoint(*point);
            }
            draw.count[zone] = GLsizei(points.size() / 2) - draw.first[zone];
        }
    }

    QOpenGLExtraFunctions* gl = device_->gl();
    bindTarget(into);
    gl->glDisable(GL_BLEND);
    gl->glBindVertexArray(zoneArray_);
    gl->glBindBuffer(GL_ARRAY_BUFFER, zoneBuffer_);
    gl->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(points.size() * sizeof(float)), points.data(), GL_STREAM_DRAW);
    uploadScene(safe);
    bindTexture(0, video);
    bindTexture(1, background);
    bindTexture(2, blurred ? blurred : video);
    if (outsideStep == OutsideLayerCache::Step::fill) {
        // The whole outside zone (listed first) into the kept layer.
        gl->glBindFramebuffer(GL_FRAMEBUFFER, outsideTexture_->target().framebuffer);
        gl->glDisable(GL_SCISSOR_TEST);
        outside->bind();
        gl->glDrawArrays(GL_TRIANGLES, 0, GLsizei(zones.outside.size()));
        outsideCache_.filled();
        bindTarget(into);
    }
    if (outsideStep != OutsideLayerCache::Step::draw)
        bindTexture(3, outsideTexture_->texture());
    QOpenGLShaderProgram* outsideProgram = outsideStep == OutsideLayerCache::Step::draw ? outside : layerCopy;
    gl->glEnable(GL_SCISSOR_TEST);
    for (const PartDraw& draw : draws) {
        gl->glScissor(draw.part.x(), draw.part.y(), draw.part.width(), draw.part.height());
        QOpenGLShaderProgram* programs[3] = {outsideProgram, draw.near ? draw.near->rim : rimFar,
                                             draw.near ? draw.near->interior : interiorFar};
        for (int zone = 0; zone < 3; ++zone) {
            if (draw.count[zone] == 0)
                continue;
            programs[zone]->bind();
            gl->glDrawArrays(GL_TRIANGLES, draw.first[zone], draw.count[zone]);
        }
    }
    gl->glDisable(GL_SCISSOR_TEST);
    gl->glBindVertexArray(vertexArray_);
    return true;
}

void GlCompositor::renderComplete(const RenderTarget& target, const GpuTextureRef& video,
                                     const GpuTextureRef& background, const GpuTextureRef& blurred,
                                     const Uniforms& uniforms, const std::vector<OverlayDraw>& others,
                                     const std::vector<OverlayDraw>& chips)
{
    encodeScene(sceneTexture_->target(), video, background, blurred, uniforms, others);
    encodeChips(chips, *sceneTexture_, uniforms);
    encodeResolve(*sceneTexture_, target, uniforms);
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
        const GpuTextureRef blurred = blurredVideo(videoTexture, sample.videoBlurSigma, sample.uniforms);
        encodeScene(sceneTexture_->target(), videoTexture, backgroundTexture, blurred, sample.uniforms, others);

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
    encodeChips(chips, *accumulator_, last.uniforms);
    encodeResolve(*accumulator_, target, samples.front().uniforms);
}

void GlCompositor::encodeScene(const RenderTarget& into, const GpuTextureRef& video, const GpuTextureRef& background,
                                  const GpuTextureRef& blurred, const Uniforms& uniforms,
                                  const std::vector<OverlayDraw>& overlays, bool encode)
{
    QOpenGLExtraFunctions* gl = device_->gl();
    const Uniforms safe = sanitized(uniforms);
    bindTarget(into);
    gl->glDisable(GL_BLEND);
    gl->glBindVertexArray(vertexArray_);
    uploadScene(safe);

    QOpenGLShaderProgram* program = shaders_->program(compositorVertex, QStringLiteral("compositor_fragment"),
                                                      sceneDefinitions(safe, blurred != nullptr, encode));
    if (!program) {
        // The triangle would cover every pixel; without it, start from black.
        gl->glClearColor(0, 0, 0, 1);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    program->bind();
    bindTexture(0, video);
    bindTexture(1, background);
    bindTexture(2, blurred ? blurred : video);
    gl->glDrawArrays(GL_TRIANGLES, 0, 3);

    if (overlays.empty())
        return;
    gl->glEnable(GL_BLEND);
    gl->glBlendEquation(GL_FUNC_ADD);
    gl->glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    for (const OverlayDraw& draw : overlays)
        encodeOverlay(draw, safe, nullptr);
    gl->glDisable(GL_BLEND);
}

void GlCompositor::encodeOverlay(const OverlayDraw& draw, const Uniforms& uniforms, const GpuTextureRef& backdrop)
{
    // A camera draw carries its own record; without one there is no bubble to draw.
    if (draw.kind == OverlayDraw::Kind::camera && !draw.cameraExtra)
        return;
    QOpenGLShaderProgram* program = shaders_->program(overlayVertex, fragmentFor(draw.kind));
    if (!program)
        return;
    QOpenGLExtraFunctions* gl = device_->gl();
    OverlayUniforms record = draw.uniforms;
    record.linearBlend = uniforms.linearBlend;
    gl->glBindBuffer(GL_UNIFORM_BUFFER, uniformBuffers_[ShaderLibrary::OverlayBinding]);
    gl->glBufferData(GL_UNIFORM_BUFFER, sizeof record, &record, GL_STREAM_DRAW);
    if (draw.cameraExtra) {
        gl->glBindBuffer(GL_UNIFORM_BUFFER, uniformBuffers_[ShaderLibrary::CameraBinding]);
        gl->glBufferData(GL_UNIFORM_BUFFER, sizeof(CameraExtraUniforms), &*draw.cameraExtra, GL_STREAM_DRAW);
    }
    program->bind();
    const bool textured = draw.kind == OverlayDraw::Kind::cursor || draw.kind == OverlayDraw::Kind::camera
                       || draw.kind == OverlayDraw::Kind::chip;
    if (textured)
        bindTexture(0, draw.texture);
    if (backdrop)
        bindTexture(1, backdrop);
    gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void GlCompositor::encodeChips(const std::vector<OverlayDraw>& chips, GpuRenderTexture& into,
                                  const Uniforms& uniforms)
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

    QOpenGLExtraFunctions* gl = device_->gl();
    bindTarget(into.target());
    gl->glBindVertexArray(vertexArray_);
    uploadScene(uniforms);
    gl->glEnable(GL_BLEND);
    gl->glBlendEquation(GL_FUNC_ADD);
    gl->glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    for (const OverlayDraw& chip : drawn)
        encodeOverlay(chip, uniforms, backdrop);
    gl->glDisable(GL_BLEND);
}

void GlCompositor::encodeResolve(const GpuRenderTexture& from, const RenderTarget& into, const Uniforms& uniforms)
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
    gl->glEnable(GL_BLEND);
    gl->glBlendEquation(GL_FUNC_ADD);
    gl->glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    for (const OverlayDraw& draw : overlays)
        if (draw.kind != OverlayDraw::Kind::chip)
            encodeOverlay(draw, safe, nullptr);
    gl->glDisable(GL_BLEND);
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

std::optional<CursorSprite> GlCompositor::makeCursorSprite(GpuDevice& device)
{
    const ArrowCursorImage arrow = ArrowCursorImage::render();
    if (arrow.image.isNull() || !device.makeCurrent())
        return std::nullopt;
    GpuTextureRef texture = device.createTexture(arrow.image);
    if (!texture)
        return std::nullopt;
    return CursorSprite{texture, arrow.pointSize, arrow.hotspot};
}

std::optional<GlCompositor::KeystrokeSprite> GlCompositor::makeKeystrokeSprite(const QString& text,
                                                                                     Qt::Alignment alignment,
                                                                                     bool light, GpuDevice& device)
{
    const QImage image = KeystrokeImage::render(text, alignment, light);
    if (image.isNull() || !device.makeCurrent())
        return std::nullopt;
    GpuTextureRef texture = device.createTexture(image);
    if (!texture)
        return std::nullopt;
    return KeystrokeSprite{texture, image.size()};
}

} // namespace ostrel
