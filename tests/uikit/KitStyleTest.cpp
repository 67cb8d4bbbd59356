// The application's style on the dark theme: disabled menu items drawn no
// heavier than enabled ones, unchecked check boxes that can be seen, and the
// kit's icons in message boxes.

#include "uikit/KitStyle.h"
#include "uikit/Theme.h"

#include "UikitScreenshot.h"

#include <QCheckBox>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace ostrel;

namespace {

// Only the children flag is passed, so the widget does not paint its own window background and the
// panel colour filled in beforehand shows through. Pass false for fit when the caller has set the
// size, because adjustSize would replace it.
QImage render(QWidget& widget, bool fit = true)
{
    if (fit)
        widget.adjustSize();
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Theme::panelSurface());
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// How far the pixels of a row band differ from the band's background.
int inkIn(const QImage& image, const QRect& band, QColor background)
{
    int ink = 0;
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence <= in
    // both loops.
    for (int y = band.top(); y <= band.bottom(); ++y)
        for (int x = band.left(); x <= band.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Adds up the distance in all three channels: a grey pixel 10 levels off the
            // background adds 30. Faint text therefore scores lower than strong text of the same
            // shape.
            ink += std::abs(c.red() - background.red()) + std::abs(c.green() - background.green())
                   + std::abs(c.blue() - background.blue());
        }
    return ink;
}

QPalette darkPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, Theme::panelSurface());
    palette.setColor(QPalette::WindowText, QColor(235, 235, 235));
    palette.setColor(QPalette::Base, Theme::fieldFill());
    palette.setColor(QPalette::Button, Theme::fieldFill());
    palette.setColor(QPalette::ButtonText, QColor(235, 235, 235));
    palette.setColor(QPalette::Text, QColor(235, 235, 235));
    // Setting a role without a group sets it for every group, so the disabled colours have to come
    // after the calls above or they would be overwritten.
    for (auto role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText})
        palette.setColor(QPalette::Disabled, role, QColor(130, 130, 130));
    return palette;
}

} // namespace

TEST(KitStyle, DisabledMenuItemsAreLighterNotBolder)
{
    // A widget does not take ownership of a style set on it, so the style is declared first and
    // outlives the menu.
    KitStyle style;
    // With etching on, a style draws disabled text a second time with an offset, which makes it
    // look bolder.
    EXPECT_EQ(style.styleHint(QStyle::SH_EtchDisabledText), 0);
    QMenu menu;
    menu.setStyle(&style);
    menu.setPalette(darkPalette());
    menu.addAction(QStringLiteral("Duplicate"));
    menu.addAction(QStringLiteral("Duplicate"))->setEnabled(false);
    const QImage image = render(menu);
    const QRect enabled = menu.actionGeometry(menu.actions()[0]);
    const QRect disabled = menu.actionGeometry(menu.actions()[1]);
    // Sampled 2 px in from the left edge at half height, where no text is expected. The same
    // colour serves as the background for both items.
    const QColor background = image.pixelColor(enabled.left() + 2, enabled.center().y());
    // The same words: the disabled ones carry less ink than the enabled.
    EXPECT_LT(inkIn(image, disabled, background), inkIn(image, enabled, background));
    test::saveUikitImage(image, "kit-style-menu-disabled");
}

TEST(KitStyle, UncheckedCheckBoxesShowOnTheDarkTheme)
{
    KitStyle style;
    QWidget holder;
    holder.setPalette(darkPalette());
    auto* off = new QCheckBox(QStringLiteral("Show countdown"), &holder);
    auto* on = new QCheckBox(QStringLiteral("Record system audio"), &holder);
    on->setChecked(true);
    // A style set on a parent does not reach its children, so each box gets it directly. The
    // palette is inherited from the holder.
    for (QCheckBox* box : {off, on})
        box->setStyle(&style);
    // The 30 px offset is used again below to find this box's indicator from the rectangle of the
    // first.
    on->move(0, 30);
    for (QCheckBox* box : {off, on})
        box->adjustSize();
    holder.resize(220, 56);
    const QImage image = render(holder, false);
    QStyleOptionButton option;
    option.initFrom(off);
    // The rectangle is in the box's own coordinates. The unchecked box sits at the holder's
    // origin, so they are valid in the image too.
    const QRect indicator = style.subElementRect(QStyle::SE_CheckBoxIndicator, &option, off);
    // The unchecked box's outline stands clear of the surface.
    const QColor edge = image.pixelColor(indicator.left() + 1, indicator.center().y());
    const QColor surface = Theme::panelSurface();
    // The limit is a sum over three channels, so the outline must differ by more than 20 levels on
    // average.
    EXPECT_GT(std::abs(edge.red() - surface.red()) + std::abs(edge.green() - surface.green())
                  + std::abs(edge.blue() - surface.blue()),
              60)
        << edge.name().toStdString();
    // The checked one is the accent.
    const QColor fill = image.pixelColor(indicator.translated(0, 30).topLeft() + QPoint(3, 3));
    // Only blue is compared, with a tolerance of under 30 levels, at a point 3 px in from the
    // indicator's corner.
    EXPECT_LT(std::abs(fill.blue() - Theme::accent().blue()), 30) << fill.name().toStdString();
    test::saveUikitImage(image, "kit-style-check-boxes");
}

TEST(KitStyle, MessageBoxesShowTheKitsIcons)
{
    KitStyle style;
    // The factory hands ownership to the caller, so the plain Fusion style used for comparison is
    // held in a unique_ptr.
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    for (auto icon : {QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxCritical, QStyle::SP_MessageBoxInformation,
                      QStyle::SP_MessageBoxQuestion}) {
        const QImage ours = style.standardIcon(icon).pixmap(32, 32).toImage();
        const QImage theirs = fusion->standardIcon(icon).pixmap(32, 32).toImage();
        // An empty image would also differ from Fusion's and pass the comparison, so it is ruled
        // out first.
        ASSERT_FALSE(ours.isNull());
        EXPECT_NE(ours, theirs) << int(icon);
    }
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Remove Calm?"), QStringLiteral("Remove Calm?"),
                    QMessageBox::Cancel);
    box.setStyle(&style);
    box.setPalette(darkPalette());
    box.setInformativeText(QStringLiteral("The preset file moves to the Trash, so it can be put back."));
    // Runs after the informative text is set, because the label for that text is created by that
    // call and would otherwise miss the style.
    for (QWidget* child : box.findChildren<QWidget*>())
        child->setStyle(&style);
    box.setIcon(QMessageBox::Warning); // taken from the style now set
    test::saveUikitImage(render(box), "kit-style-message-box");
}
