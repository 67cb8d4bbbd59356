#include "uikit/ScreenColorSampler.h"

#include "uikit/AreaColorPicker.h"
#include "uikit/ColorRow.h"
#include "uikit/Theme.h"

#include "UikitScreenshot.h"
#include "common/EventLoopWait.h"

#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QAbstractButton>
#include <QScreen>
#include <QVBoxLayout>

#include <cstdlib>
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

// A sampler runs and every screen's cover is up.
bool samplerShowing()
{
    ScreenColorSampler* sampler = ScreenColorSampler::active();
    if (!sampler || sampler->windows().empty())
        return false;
    for (const auto& window : sampler->windows())
        if (!window || !window->isVisible())
            return false;
    return true;
}

// A click of the real pointer on the middle of a widget, through X.
bool clickOn(const QWidget* widget)
{
    const QPoint at = widget->mapToGlobal(widget->rect().center());
    return xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())}) && xdotool({"click", "1"});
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
        ASSERT_TRUE(test::waitUntil(samplerShowing));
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
    test::waitUntil([&] { return window->underMouse(); });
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

// The colour row's popover, opened by a click on its swatch as in the
// inspector: its eyedropper samples the screen and the row takes the colour.
// The sampling click lands outside the popover, which closes a popup.
TEST_F(ScreenColorSamplerTest, ColourRowPopoverTakesTheSampledColour)
{
    QWidget panel(nullptr, Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
    auto* layout = new QVBoxLayout(&panel);
    layout->setContentsMargins(12, 12, 12, 12);
    auto* row = new ColorRow(QStringLiteral("Background"), QColor(0, 0, 255, 128), true);
    layout->addWidget(row);
    QColor written;
    QObject::connect(row, &ColorRow::colorChanged, [&](const QColor& colour) { written = colour; });
    panel.setGeometry(700, 300, 260, 80);
    panel.show();
    ASSERT_TRUE(test::waitUntil([&] { return panel.isVisible() && row->swatch()->isVisible(); }));
    ASSERT_TRUE(test::waitUntil([&] {
        const QPoint at = row->swatch()->mapToGlobal(QPoint(8, 8));
        const QImage grab = QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), 1, 1).toImage();
        return !grab.isNull() && grab.pixelColor(0, 0) != QColor(Qt::black);
    }));

    ASSERT_TRUE(clickOn(row->swatch()));
    ASSERT_TRUE(test::waitUntil([&] { return row->picker() && row->picker()->window()->isVisible(); }));
    QWidget* popover = row->picker()->window();
    // It hangs below the swatch.
    const QRect swatch(row->swatch()->mapToGlobal(QPoint(0, 0)), row->swatch()->size());
    EXPECT_GT(popover->geometry().top(), swatch.bottom());
    EXPECT_LT(popover->geometry().top(), swatch.bottom() + 20);

    ASSERT_TRUE(clickOn(row->picker()->samplerButton()));
    ASSERT_TRUE(test::waitUntil(samplerShowing));
    ASSERT_TRUE(xdotool({"mousemove", "260", "200"}));
    ASSERT_TRUE(xdotool({"click", "1"}));

    // Through hue, saturation and brightness: within one step a channel.
    const auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1
               && std::abs(a.blue() - b.blue()) <= 1;
    };
    const QColor sampled(0x12, 0xAB, 0x34);
    ASSERT_TRUE(test::waitUntil([&] { return near(row->color(), sampled); })) << row->color().name().toStdString();
    EXPECT_EQ(row->color().alpha(), 128) << "the row's opacity stays";
    EXPECT_TRUE(near(written, sampled));
    // The popover comes back showing the sampled colour.
    ASSERT_TRUE(test::waitUntil([&] { return row->picker() && row->picker()->window()->isVisible(); }));
    EXPECT_TRUE(near(row->picker()->opaqueColor(), sampled));
    test::saveUikitScreenshot(row->picker()->window(), "color-row-popover-sampled", Theme::panelSurface());
    row->picker()->window()->close();
}
