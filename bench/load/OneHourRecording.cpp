#include "OneHourRecording.h"

#include <QBuffer>
#include <QImage>
#include <QColor>

#include <algorithm>
#include <random>
#include <string>

namespace ostrel::bench {
namespace {

// A 32×32 arrow-like cursor image, tinted by its index so no two shapes are
// the same file, as standard Base64 of a PNG.
std::string cursorShapePng(int index)
{
    // Drawn pixel by pixel: the load benchmark runs without a GUI application.
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    const QRgb fill = QColor::fromHsv((index * 37) % 360, 200, 60).rgb();
    for (int y = 2; y < 28; ++y) {
        const int width = std::min(y - 2, 28 - y) + 1; // a triangle pointing down-right
        for (int x = 2; x < 2 + width; ++x)
            image.setPixel(x, y, x == 2 || x == 1 + width || y == 2 ? qRgb(255, 255, 255) : fill);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png.toBase64().toStdString();
}

} // namespace

// A pointer that travels to a new spot over half a second, rests a few
// seconds with a little jitter, and so on; clicks and shape changes spread
// over the hour.
RecordingMetadata oneHourRecording()
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> place(0.05, 0.95);
    std::uniform_real_distribution<double> restSeconds(1.0, 10.0);
    std::normal_distribution<double> jitter(0.0, 0.0005);

    RecordingMetadata source;
    source.displayWidth = 2880;
    source.displayHeight = 1800;
    source.displayPointWidth = 1440;
    const int samples = static_cast<int>(kRecordingSeconds * kSampleRate);
    source.moves.reserve(samples);
    double x = 0.5;
    double y = 0.5;
    double fromX = x;
    double fromY = y;
    double toX = x;
    double toY = y;
    double legStart = 0;
    double restUntil = 0;
    for (int i = 0; i < samples; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        if (t >= restUntil + 0.5) {
            fromX = toX;
            fromY = toY;
            toX = place(random);
            toY = place(random);
            legStart = t;
            restUntil = t + 0.5 + restSeconds(random);
        }
        const double progress = std::min(1.0, (t - legStart) / 0.5);
        x = fromX + (toX - fromX) * progress + jitter(random);
        y = fromY + (toY - fromY) * progress + jitter(random);
        source.moves.push_back({t, x, y});
    }
    // Clicks come in bursts of five, a quarter of a second apart.
    const int bursts = kClicks / 5;
    for (int burst = 0; burst < bursts; ++burst) {
        const std::size_t first = static_cast<std::size_t>(burst) * samples / bursts + 40;
        for (std::size_t i = 0; i < 5; ++i) {
            const auto& move = source.moves[first + i * kSampleRate / 4];
            source.clicks.push_back({move.t, move.x, move.y, i == 4 ? "right" : "left"});
        }
    }
    source.keys.emplace();
    for (int i = 0; i < kKeyPresses; ++i)
        source.keys->push_back({i * kRecordingSeconds / kKeyPresses, i % 3 == 0 ? "\u2318S" : "A", true});
    source.cursorShapes.emplace();
    for (int i = 0; i < kCursorShapes; ++i)
        source.cursorShapes->push_back({cursorShapePng(i), 32, 32, 4, 4});
    source.cursorShapeFrames.emplace();
    for (int i = 0; i < 360; ++i)
        source.cursorShapeFrames->push_back({i * 10.0, i % kCursorShapes});
    return source;
}

} // namespace ostrel::bench
