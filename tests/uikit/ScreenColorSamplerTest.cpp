#include "uikit/ScreenColorSampler.h"

#include "UikitScreenshot.h"
#include "common/EventLoopWait.h"

#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

using namespace ostrel;

namespace {

// A plain window of one colour somewhere on the screen.
class Swatch : public QWidget {
public:
    explicit Swatch(QColor colour) : QWidget(nullptr, Qt::FramelessWindowHint | Qt::BypassWindowManagerHint), colour_(colour) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour_); }

private:
    QColor colour_;
};

bool xdotool(const QStringList& arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

class ScreenColorSamplerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X display";
        swatch.setGeometry(200, 150, 120, 90);
        swatch.show();
        // Wait until the swatch is really on screen, as a grab sees it.
        ASSERT_TRUE(test::waitUntil([&] {
            const QImage grab = QGuiApplication::primaryScreen()->grabWindow(0, 250, 190, 1, 1).toImage();
            return !grab.isNull() && grab.pixelColor(0, 0) == QColor(0x12, 0xAB, 0x34);
        }));
    }

    void startSampling()
    {
        ScreenColorSampler::sample(nullptr, [this](std::optional<QColor> colour) {
            answered = true;
            result = colour;
        });
        ASSERT_TRUE(test::waitUntil([] {
            ScreenColorSampler* sampler = ScreenColorSampler::active();
            if (!sampler || sampler->windows().empty())
                return false;
            for (const auto& window : sampler->windows())
                if (!window || !window->isVisible())
                    return false;
            return true;
        }));
    }

    Swatch swatch{QColor(0x12, 0xAB, 0x34)};
    bool answered = false;
    std::optional<QColor> result;
};

} // namespace

TEST_F(ScreenColorSamplerTest, ClickAnswersThePixelUnderThePointer)
{
    startSampling();
    ASSERT_TRUE(xdotool({"mousemove", "260", "200"}));
    // Moving first lets the loupe follow; the screenshot shows it.
    ScreenSampleWindow* window = ScreenColorSampler::active()->windows().front();
    test::waitUntil([&] { return window->underMouse(); }, 2000);
    QImage shot(window->size(), QImage::Format_ARGB32_Premultiplied);
    window->render(&shot);
    test::saveUikitImage(shot.copy(150, 100, 360, 300), "screen-sampler-loupe");

    ASSERT_TRUE(xdotool({"click", "1"}));
    ASSERT_TRUE(test::waitUntil([&] { return answered; }));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, QColor(0x12, 0xAB, 0x34));
    EXPECT_EQ(ScreenColorSampler::active(), nullptr);
}

TEST_F(ScreenColorSamplerTest, EscapeCancels)
{
    startSampling();
    ASSERT_TRUE(xdotool({"mousemove", "260", "200"}));
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    ASSERT_TRUE(test::waitUntil([&] { return answered; }));
    EXPECT_FALSE(result.has_value());
    // A later sampling starts cleanly.
    answered = false;
    startSampling();
    ASSERT_TRUE(xdotool({"click", "3"}));
    ASSERT_TRUE(test::waitUntil([&] { return answered; }));
    EXPECT_FALSE(result.has_value()) << "a right click answers nothing";
}
