// Milliseconds per composed 1920 × 1080 frame (median of 60, GPU work waited
// for) for a plain texture copy, the default look, the full look and motion
// blur, with the records filled by hand and each look drawn by its own
// compositor (the looks stay still from frame to frame), and the processor
// time each used (steadier than the wall time when other work shares the
// machine). Needs an X display with GL 3.3.
// Usage: compose_bench [--parts] [--only CASE] [--save FOLDER] [--compare FOLDER]
//   --parts    also times the looks with one feature left out at a time
//   --only     times the named case alone (beside the plain copy), for a profiler
//   --save     writes one PNG per case into FOLDER
//   --compare  checks each case's picture against the PNG --save wrote into
//              FOLDER (from another build) and prints the largest difference
//              per channel in 8-bit levels; exits with 2 when one exceeds 1

#include "compose/compositor/GlCompositor.h"
#include "compose/compositor/SpriteTextures.h"
#include "compose/compositor/Yuv420Packer.h"
#include "compose/gpu/GpuDevice.h"
#include "compose/gpu/GpuFramebuffer.h"
#include "common/PeakMemory.h"
#include "common/AppStartup.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QOpenGLExtraFunctions>
#include <QOpenGLShaderProgram>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

using namespace ostrel;

namespace {

// The screen and wallpaper pictures, the target and the looks' coordinates all rest on this size,
// and so do the overlay positions written as plain numbers in main. Changing it moves some
// overlays and not others, and pictures saved before the change can no longer be compared.
constexpr int width = 1920;
constexpr int height = 1080;
constexpr int frames = 60;

// Needs the QGuiApplication to exist, since it draws text. The gradient covers every pixel first,
// which matters because a new QImage's memory is not cleared. The lines of text, 29 of them from y
// = 40 to y = 1048, give the picture fine detail.
QImage screenImage()
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor(240, 240, 245));
    gradient.setColorAt(1, QColor(200, 210, 230));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QColor(40, 40, 60));
    for (int y = 40; y < height; y += 36)
        painter.drawText(60, y, QStringLiteral("int main() { return compose(frame, 1920, 1080); } // line %1").arg(y));
    painter.fillRect(QRect(1200, 200, 500, 300), QColor(60, 120, 220));
    return image;
}

// A radial gradient over the whole picture. The far corner lies about 1485 pixels from the centre
// at 600, 400, beyond the radius of 1400, so it simply takes the end colour.
QImage wallpaperImage()
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QRadialGradient gradient(600, 400, 1400);
    gradient.setColorAt(0, QColor(250, 180, 90));
    gradient.setColorAt(1, QColor(40, 30, 120));
    painter.fillRect(image.rect(), gradient);
    return image;
}

// The starting point of each look here; callers change the copy they get. The lengths are
// fractions of the canvas height, so they follow the size constants.
Uniforms defaultLook()
{
    Uniforms u;
    const float pad = 0.06f * height * 2;
    // The tighter of the two directions decides, so the frame keeps its shape and a margin on all
    // sides. Here pad is 129.6, giving 0.9325 across and 0.88 down; 0.88 is taken and the half
    // size becomes 844.8 × 475.2.
    const float scale = std::min((width - pad) / width, (height - pad) / height);
    u.canvasSize = {width, height};
    u.frameCenter = {width / 2.0f, height / 2.0f};
    u.frameHalfSize = {width * scale / 2, height * scale / 2};
    u.focus = u.frameCenter;
    u.zoom = 1;
    u.cornerRadius = 12 * scale;
    u.shadowOpacity = 0.35f;
    u.shadowSoftness = 0.04f * height;
    u.shadowOffset = {0, 0.01f * height};
    u.bgTop = {0.36f, 0.42f, 0.95f, 1};
    u.bgBottom = {0.85f, 0.45f, 0.75f, 1};
    u.bgAngle = float(M_PI / 4);
    u.frameColor = {1, 1, 1, 1};
    u.cropSize = {1, 1};
    u.videoSize = {width, height};
    u.bgUVScale = {1, 1};
    u.cornerStyle = 1;
    u.linearBlend = 1;
    return u;
}

// Fills in what the overlays have in common. Opacity and maskToContent start at 1, and a caller
// that wants something else sets it on the result, as the ripple, the camera and the keystroke
// chip do. The texture may be null, as it is for the ripple.
OverlayDraw overlay(OverlayDraw::Kind kind, GpuTextureRef texture, Float2 origin, Float2 size)
{
    OverlayDraw draw;
    draw.kind = kind;
    draw.texture = std::move(texture);
    draw.uniforms.canvasSize = {width, height};
    draw.uniforms.origin = origin;
    draw.uniforms.size = size;
    draw.uniforms.opacity = 1;
    draw.uniforms.maskToContent = 1;
    return draw;
}

// Reads the frame's half size, centre, focus and zoom, so these must be set before the call;
// changing them afterwards leaves the tilt values stale. It also turns the glare on, which is why
// the case without tilt has to clear glareAmount as well.
void tilt(Uniforms& u, double rxDegrees, double ryDegrees)
{
    const double rx = rxDegrees * M_PI / 180, ry = ryDegrees * M_PI / 180;
    // The distance grows with the frame's longer half side: 3.6 × 844.8 is about 3041 pixels for
    // the default frame.
    const double d = 6 * std::max(u.frameHalfSize.x, u.frameHalfSize.y) * 0.6;
    const double f[3][3] = {{d * std::cos(ry), 0, std::sin(ry)},
                            {d * std::sin(rx) * std::sin(ry), d * std::cos(rx), -std::sin(rx) * std::cos(ry)},
                            {0, 0, d}}; // columns
    // Inverse by cofactors (columns of the inverse).
    auto at = [&](int row, int column) { return f[column][row]; };
    // With the zeros in the matrix this comes to d³ · cos(rx) · cos(ry), so the inverse exists as
    // long as neither angle reaches 90 degrees and the frame is not empty.
    const double det = at(0, 0) * (at(1, 1) * at(2, 2) - at(1, 2) * at(2, 1))
                     - at(0, 1) * (at(1, 0) * at(2, 2) - at(1, 2) * at(2, 0))
                     + at(0, 2) * (at(1, 0) * at(2, 1) - at(1, 1) * at(2, 0));
    double inv[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // Row and column change places here, as the inverse takes the transposed cofactors.
            // Stepping the indices cyclically also gives the cofactor its sign: for r = 0, c = 1
            // the rows are 2, 0 and the columns 1, 2, which is the minor already negated.
            const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
            inv[r][c] = (at(r1, c1) * at(r2, c2) - at(r1, c2) * at(r2, c1)) / det;
        }
    u.tiltOn = 1;
    // The first three components of each vector are one column of the inverse. The fourth carries
    // an unrelated value: the focus's offset from the frame centre in x, then in y, then the
    // distance divided by the zoom.
    u.tiltInv0 = {float(inv[0][0]), float(inv[1][0]), float(inv[2][0]), u.focus.x - u.frameCenter.x};
    u.tiltInv1 = {float(inv[0][1]), float(inv[1][1]), float(inv[2][1]), u.focus.y - u.frameCenter.y};
    u.tiltInv2 = {float(inv[0][2]), float(inv[1][2]), float(inv[2][2]), float(d / u.zoom)};
    // The matrix's first two columns again, without the factor d and with the third component's
    // sign reversed; the spare fourth component of the first one carries d.
    u.tiltR1 = {float(std::cos(ry)), 0, float(-std::sin(ry)), float(d)};
    u.tiltR2 = {float(std::sin(rx) * std::sin(ry)), float(std::cos(rx)), float(std::sin(rx) * std::cos(ry)), 0};
    u.glareAmount = 0.25f;
    u.glareLight = {-0.45f, -0.65f, 0.62f, 28};
}

struct Case {
    const char* name;
    std::function<void()> draw;
};

// The clock adds up the time of all the process's threads, so work on a driver's own threads
// inside this process counts, while time spent merely waiting for the GPU does not.
double processCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Both series have one entry per case, in the order of the cases given, so an index into the cases
// is also an index into these.
struct Medians {
    std::vector<double> wall; // ms a frame took
    std::vector<double> cpu;  // ms of processor time it used, on all of the renderer's threads
};

// Runs the cases in turns, so that a machine busy with other work slows
// them alike, and gives each case's median wall and processor time (the
// latter changes less when other work shares the machine).
Medians medianMilliseconds(GlCompositor& compositor, const std::vector<Case>& cases)
{
    // Three untimed rounds let each case do its first-use work before anything is measured.
    for (int i = 0; i < 3; ++i)
        for (const Case& c : cases)
            c.draw();
    // Without this wait, warm-up work still queued could be charged to the first timed frame.
    compositor.finish();
    std::vector<std::vector<double>> times(cases.size()), cpuTimes(cases.size());
    for (int i = 0; i < frames; ++i) {
        for (size_t k = 0; k < cases.size(); ++k) {
            QElapsedTimer timer;
            // The processor clock is read outside the wall timer at both ends, so that reading it
            // does not add to the wall time. The wait after the draw belongs inside, as a draw
            // call can return before the GPU has done the work.
            const double cpuStart = processCpuMilliseconds();
            timer.start();
            cases[k].draw();
            compositor.finish();
            times[k].push_back(timer.nsecsElapsed() / 1e6);
            cpuTimes[k].push_back(processCpuMilliseconds() - cpuStart);
        }
    }
    // Takes the element at index 30 of 60, the upper of the two middle values, without sorting the
    // rest. It reorders the series in place, so the order of the frames is lost afterwards.
    auto median = [](std::vector<double>& series) {
        std::nth_element(series.begin(), series.begin() + frames / 2, series.end());
        return series[frames / 2];
    };
    Medians medians;
    for (size_t k = 0; k < cases.size(); ++k) {
        medians.wall.push_back(median(times[k]));
        medians.cpu.push_back(median(cpuTimes[k]));
    }
    return medians;
}

// The second figure counts channel values, not pixels: one pixel can add up to four to it.
struct Difference {
    int largest = -1; // 8-bit levels, any channel; -1 when the pictures cannot be compared
    long long beyondOne = 0;
};

// A reference file that is missing or unreadable loads as a null image, whose size differs from
// the picture's, so it ends in the -1 result. The picture itself is checked for null first,
// because two null images would have equal sizes and pass as identical.
Difference pictureDifference(const QImage& picture, const QImage& reference)
{
    Difference difference;
    if (picture.isNull() || reference.size() != picture.size())
        return difference;
    // Both are brought to one byte layout, as a PNG may load in another format than the one read
    // back, and the comparison below goes byte by byte.
    const QImage a = picture.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    const QImage b = reference.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    difference.largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* rowA = a.constScanLine(y);
        const uchar* rowB = b.constScanLine(y);
        for (int x = 0; x < a.width() * 4; ++x) {
            const int levels = std::abs(int(rowA[x]) - int(rowB[x]));
            difference.largest = std::max(difference.largest, levels);
            difference.beyondOne += levels > 1;
        }
    }
    return difference;
}

} // namespace

int main(int argc, char** argv)
{
    ostrel::bench::startAsTheApplication();
    QGuiApplication app(argc, argv);
    QString saveFolder;
    QString compareFolder;
    QString only;
    bool parts = false;
    // An option's value is skipped by the increment, so it is not read as an option itself.
    // Unknown arguments, and an option whose value is missing at the end, are ignored without a
    // message.
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument == QLatin1String("--parts"))
            parts = true;
        else if (argument == QLatin1String("--save") && i + 1 < argc)
            saveFolder = QString::fromLocal8Bit(argv[++i]);
        else if (argument == QLatin1String("--only") && i + 1 < argc)
            only = QString::fromLocal8Bit(argv[++i]);
        else if (argument == QLatin1String("--compare") && i + 1 < argc)
            compareFolder = QString::fromLocal8Bit(argv[++i]);
    }
    auto device = GpuDevice::createOffscreen();
    if (!device) {
        std::fprintf(stderr, "No OpenGL 3.3 core context (is DISPLAY an X display?)\n");
        return 1;
    }
    // This one blurs the wallpaper, draws the motion blur case and does the waiting for all the
    // timings; the other looks draw with compositors of their own.
    auto compositor = GlCompositor::create(device);
    auto target = GpuFramebuffer::create({width, height});
    if (!compositor || !target) {
        std::fprintf(stderr, "The compositor could not be made\n");
        return 1;
    }
    std::printf("GL renderer: %s\n", qPrintable(device->rendererName()));

    // The inputs are drawn and uploaded once, here, so none of that falls into the timings.
    const GpuTextureRef video = device->createTexture(screenImage());
    const GpuTextureRef wallpaper = device->createTexture(wallpaperImage());
    const GpuTextureRef blurredWallpaper = compositor->blurredImageTexture(wallpaper, 20);
    QImage cameraImage(640, 480, QImage::Format_ARGB32_Premultiplied);
    cameraImage.fill(QColor(180, 140, 120));
    const GpuTextureRef camera = device->createTexture(cameraImage);
    const auto cursor = makeCursorSprite(*device);
    const auto keystroke = makeKeystrokeSprite(QStringLiteral("⌘ Shift 4"), Qt::AlignHCenter, false, *device);
    const auto annotation = makeKeystrokeSprite(QStringLiteral("Click Export"), Qt::AlignLeft, true, *device);
    const RenderTarget out = target->target();

    // The floor: the video copied into the target through the sampler.
    QOpenGLShaderProgram copy;
    // One triangle covers the whole target without a vertex buffer: vertices 0, 1 and 2 give t =
    // (0,0), (2,0) and (0,2), hence the corners (-1,-1), (3,-1) and (-1,3). The texture's y is
    // flipped on the way.
    copy.addShaderFromSourceCode(QOpenGLShader::Vertex,
        "#version 330 core\nout vec2 uv;\nvoid main() { vec2 t = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);"
        " gl_Position = vec4(t * 2.0 - 1.0, 0.0, 1.0); uv = vec2(t.x, 1.0 - t.y); }\n");
    copy.addShaderFromSourceCode(QOpenGLShader::Fragment,
        "#version 330 core\nin vec2 uv; out vec4 color; uniform sampler2D source;\n"
        "void main() { color = texture(source, uv); }\n");
    copy.link();
    // A core profile draws only with a vertex array bound, even when, as here, it holds no
    // attributes.
    GLuint vertexArray = 0;
    QOpenGLExtraFunctions* gl = device->gl();
    gl->glGenVertexArrays(1, &vertexArray);
    // Sets the GL state it depends on at every call, because the other cases run in between.
    // Sampler object 0 means the texture's own filtering applies, and the shader's source uniform
    // is left at its initial value, texture unit 0.
    auto plainCopy = [&] {
        gl->glBindFramebuffer(GL_FRAMEBUFFER, out.framebuffer);
        gl->glViewport(0, 0, width, height);
        gl->glDisable(GL_BLEND);
        gl->glBindVertexArray(vertexArray);
        copy.bind();
        gl->glActiveTexture(GL_TEXTURE0);
        gl->glBindTexture(GL_TEXTURE_2D, video->id());
        gl->glBindSampler(0, 0);
        gl->glDrawArrays(GL_TRIANGLES, 0, 3);
    };

    const Uniforms plain = defaultLook();
    const float cursorScale = 1.5f;
    // The offset puts the sprite's point 4, 3 at 900, 500 at any scale. At 1.5 the origin is 894,
    // 495.5 and the size 25.5 × 36.
    const std::vector<OverlayDraw> defaultOverlays = {
        overlay(OverlayDraw::Kind::cursor, cursor->texture, {900 - 4 * cursorScale, 500 - 3 * cursorScale},
                {17 * cursorScale, 24 * cursorScale})};

    Uniforms full = defaultLook();
    full.hasBgImage = 1;
    full.maskCount = 3;
    full.maskRect[0] = {0.3f, 0.3f, 0.12f, 0.1f};
    full.maskParams[0] = {12, 8, 0, 1};
    full.maskRect[1] = {0.7f, 0.6f, 0.1f, 0.12f};
    full.maskParams[1] = {12, 8, 0, 1};
    full.maskRect[2] = {0.75f, 0.25f, 0.15f, 0.1f};
    full.maskParams[2] = {8, 4, 1, 1};
    full.shadowTint = {0.1f, 0.05f, 0.2f, 6};
    tilt(full, 6, -10);
    std::vector<OverlayDraw> fullOverlays = defaultOverlays;
    auto ripple = overlay(OverlayDraw::Kind::ripple, nullptr, {860, 460}, {84, 84});
    ripple.uniforms.progress = 0.3f;
    ripple.uniforms.opacity = 0.45f;
    // The order of this list matters further down: ripple, cursor, camera, keystroke chip, note
    // chip. The lists with only the pointer or only the chips are cut from it by position.
    fullOverlays.insert(fullOverlays.begin(), ripple);
    auto bubble = overlay(OverlayDraw::Kind::camera, camera, {1560, 720}, {340, 340});
    bubble.uniforms.maskToContent = 0;
    CameraExtraUniforms extra;
    // In canvas pixels, and it has to agree with the overlay's rectangle: 1560 + 340 / 2 = 1730
    // and 720 + 340 / 2 = 890. The half size of 108 leaves 62 pixels on each side within that
    // rectangle.
    extra.center = {1730, 890};
    extra.halfSize = {108, 108};
    // Takes a centred square from the 640 × 480 camera picture: 0.75 × 640 = 480 pixels across,
    // with an eighth, 80 pixels, left off at either side.
    extra.uvScale = {0.75f, 1};
    extra.uvOffset = {0.125f, 0};
    extra.shadowOffset = {0, 10.8f};
    extra.radius = 40;
    extra.shadowOpacity = 0.3f;
    extra.shadowSoftness = 21.6f;
    extra.cornerStyle = 1;
    bubble.cameraExtra = extra;
    fullOverlays.push_back(bubble);
    const float chipHeight = 0.062f * height;
    // The width follows from the sprite's proportions, so the text is not stretched at a height of
    // about 67 pixels.
    const float chipWidth = keystroke->size.width() * chipHeight / keystroke->size.height();
    auto keyChip = overlay(OverlayDraw::Kind::chip, keystroke->texture, {(width - chipWidth) / 2, height - chipHeight - 0.05f * height}, {chipWidth, chipHeight});
    keyChip.uniforms.maskToContent = 0;
    fullOverlays.push_back(keyChip);
    auto noteChip = overlay(OverlayDraw::Kind::chip, annotation->texture, {400, 300},
                            {annotation->size.width() * 1.0f, annotation->size.height() * 1.0f});
    noteChip.uniforms.chipLight = 1;
    fullOverlays.push_back(noteChip);

    std::vector<GlCompositor::Sample> samples;
    for (int i = 0; i < 8; ++i) {
        Uniforms u = defaultLook();
        // Over the eight samples the zoom goes from 1.40 to 1.47 and the focus from 900 to 928 in
        // x, so each sample is a different view.
        u.zoom = 1.4f + 0.01f * i;
        u.focus = {900 + 4.0f * i, 500};
        samples.push_back({u, defaultOverlays, 0});
    }

    // What an export adds to the default look: reading the frame back as
    // RGBA, or converting it to YUV 4:2:0 first and reading the planes.
    auto packer = Yuv420Packer::create(*device, {width, height});
    // Sized for a full RGBA frame, 8,294,400 bytes, and shared by both reading cases. A target
    // passed to readPixels must not hold more pixels than that, as glReadPixels does not know the
    // buffer's size.
    std::vector<std::uint8_t> readBack(std::size_t(width) * height * 4);
    auto readPixels = [&](const RenderTarget& from) {
        gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, from.framebuffer);
        gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
        gl->glReadPixels(0, 0, from.size.width(), from.size.height(), GL_RGBA, GL_UNSIGNED_BYTE, readBack.data());
    };
    // Each look has its own compositor, as each export or preview has: the
    // cases run in turns, and a compositor keeps what a still look's
    // consecutive frames share.
    std::vector<std::unique_ptr<GlCompositor>> compositors;
    // The pointer it gives stays valid as the vector grows, since only the unique_ptrs move. The
    // cases keep these pointers, so the vector must outlive them.
    auto ownCompositor = [&] {
        compositors.push_back(GlCompositor::create(device));
        if (!compositors.back()) {
            std::fprintf(stderr, "The compositor could not be made\n");
            std::exit(1);
        }
        return compositors.back().get();
    };
    GlCompositor* defaultCompositor = ownCompositor();
    GlCompositor* fullCompositor = ownCompositor();
    // The plain copy has to stay first: the printed ratios divide by entry 0 and --only keeps that
    // entry. The functions refer to the looks and overlay lists rather than copying them, so a
    // later change to one would change what is drawn.
    const std::vector<Case> cases = {
        {"plain texture copy", plainCopy},
        {"default look", [&] { defaultCompositor->render(out, video, nullptr, 0, plain, defaultOverlays); }},
        {"default, RGBA read", [&] {
             defaultCompositor->render(out, video, nullptr, 0, plain, defaultOverlays);
             readPixels(out);
         }},
        {"default, YUV read", [&] {
             defaultCompositor->render(out, video, nullptr, 0, plain, defaultOverlays);
             packer->convert(target->textureId(), {width, height});
             readPixels(packer->target());
         }},
        {"full look", [&] { fullCompositor->render(out, video, blurredWallpaper, 24, full, fullOverlays); }},
        {"motion blur, 8 samples", [&] { compositor->renderAveraged(out, video, nullptr, samples); }},
    };
    // With --parts, the full and default looks again with one feature left
    // out at a time, to show where the time goes.
    std::vector<Case> all = cases;
    // Copied only now, after the full look has its masks, image and tilt, so each variant differs
    // from it just by what is cleared below.
    Uniforms noTilt = full, noMask = full, noImage = full, noGlare = full;
    noTilt.tiltOn = 0;
    noTilt.glareAmount = 0;
    noGlare.glareAmount = 0;
    noMask.maskCount = 0;
    noImage.hasBgImage = 0;
    Uniforms noShadow = plain, circular = plain, notLinear = plain;
    noShadow.shadowOpacity = 0;
    circular.cornerStyle = 0;
    notLinear.linearBlend = 0;
    const std::vector<OverlayDraw> none;
    const std::vector<OverlayDraw> pointer(fullOverlays.begin(), fullOverlays.begin() + 2);
    const std::vector<OverlayDraw> chipsOnly(fullOverlays.begin() + 3, fullOverlays.end());
    // The compositor and sigma are captured by value because they end with this call. The uniforms
    // and the overlays are captured by reference, so pass only objects that live until the last
    // case is drawn, never temporaries.
    auto fullWith = [&](const char* name, const Uniforms& u, float sigma, const std::vector<OverlayDraw>& draws) {
        GlCompositor* own = ownCompositor();
        all.push_back({name, [&, own, sigma] { own->render(out, video, blurredWallpaper, sigma, u, draws); }});
    };
    // These are drawn with no overlays at all, so the variants compare with "default, no cursor"
    // and not with "default look".
    auto defaultWith = [&](const char* name, const Uniforms& u) {
        GlCompositor* own = ownCompositor();
        all.push_back({name, [&, own] { own->render(out, video, nullptr, 0, u, none); }});
    };
    if (parts) {
        fullWith("full, no tilt or glare", noTilt, 24, fullOverlays);
        fullWith("full, no glare", noGlare, 24, fullOverlays);
        fullWith("full, no masks", noMask, 24, fullOverlays);
        fullWith("full, no image", noImage, 24, fullOverlays);
        fullWith("full, no blur", full, 0, fullOverlays);
        fullWith("full, no overlays", full, 24, none);
        fullWith("full, pointer only", full, 24, pointer);
        fullWith("full, chips only", full, 24, chipsOnly);
        defaultWith("default, no cursor", plain);
        defaultWith("default, no shadow", noShadow);
        defaultWith("default, circular", circular);
        defaultWith("default, not linear", notLinear);
    }
    // The first case, the plain copy, is kept whatever its name, as the ratios need it. A name
    // that matches nothing leaves the copy alone, and the names of the left-out-feature cases
    // match only together with --parts.
    if (!only.isEmpty()) {
        std::vector<Case> kept;
        for (const Case& c : all)
            if (kept.empty() || QString::fromLatin1(c.name) == only)
                kept.push_back(c);
        all = kept;
    }
    const Medians medians = medianMilliseconds(*compositor, all);
    bool outOfTolerance = false;
    for (size_t k = 0; k < all.size(); ++k) {
        const Case& c = all[k];
        std::printf("%-24s %7.2f ms/frame  (%.2f× the copy)   cpu %7.2f ms  (%.2f× the copy)\n", c.name,
                    medians.wall[k], medians.wall[k] / medians.wall[0], medians.cpu[k], medians.cpu[k] / medians.cpu[0]);
        if (saveFolder.isEmpty() && compareFolder.isEmpty())
            continue;
        // All cases share one target, which by now holds another case's picture, so this one is
        // drawn again before it is read. For the YUV case too, what is read is the composed frame
        // in that target.
        c.draw();
        const QImage picture = target->readBack();
        // Saving and comparing find the same file through the case's name: "default, YUV read"
        // becomes default-YUV-read.png. Renaming a case therefore cuts it off from pictures saved
        // earlier.
        const QString file = QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('-')).remove(QLatin1Char(',')) + QStringLiteral(".png");
        if (!saveFolder.isEmpty())
            picture.save(saveFolder + QLatin1Char('/') + file);
        if (!compareFolder.isEmpty()) {
            const Difference difference = pictureDifference(picture, QImage(compareFolder + QLatin1Char('/') + file));
            // A missing or differently sized reference is reported but does not change the exit
            // code.
            if (difference.largest < 0) {
                std::printf("    no picture of this case to compare with\n");
                continue;
            }
            std::printf("    largest difference %d levels, %lld channel values differ by more than 1\n",
                        difference.largest, difference.beyondOne);
            outOfTolerance = outOfTolerance || difference.largest > 1;
        }
    }
    // The vertex array is a bare GL name that no object here owns, so it is deleted by hand while
    // the device still exists.
    gl->glDeleteVertexArrays(1, &vertexArray);
    std::printf("peak memory: %ld KiB\n", ostrel::bench::peakMemoryKilobytes());
    return outOfTolerance ? 2 : 0;
}
