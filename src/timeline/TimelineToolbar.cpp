/*
 * Builds the row of transport and edit buttons with the timeline's resolution control, and keeps
 * it in step with the controller. Clicks and slider edits go out to TimelineController through
 * signal connections; refresh() brings the results back by reading the controller and its
 * TimelineState. Nothing here subscribes to their changes, so refresh() has to be called from
 * outside after one. Positions are worked out by hand in layOut(), which runs on a resize and when
 * the crop button comes or goes.
 */
#include "timeline/TimelineToolbar.h"

#include "timeline/TimelineCardStyle.h"
#include "timeline/TimelineController.h"
#include "uikit/FButton.h"
#include "uikit/FTrackSlider.h"
#include "uikit/TimedTransition.h"
#include "uikit/Theme.h"
#include "uikit/Tooltip.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace ostrel {

namespace {

// Equal to TimelineRows::sidePadding; change both together to keep the outer buttons in line with
// the rows.
constexpr int sidePadding = 26;
constexpr int spacing = 8;
constexpr double tooltipDelaySeconds = 0.5;
// The resolution slider's track: its full width, and the least it gives way
// to before the middle buttons move aside.
constexpr int fullSliderWidth = 120;
constexpr int shortestSliderWidth = 56;
constexpr int sliderPadding = 10;

// The slider's card: rounded on its left corners only, so it joins "Auto".
class ResolutionCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF r = rect();
        const double radius = 8;
        QPainterPath path;
        path.moveTo(r.topRight());
        path.lineTo(r.left() + radius, r.top());
        // Qt's angles run counterclockwise from three o'clock, so this starts at the top of the
        // circle and ends at its left; the lower arc goes on from 180 to 270 degrees.
        path.arcTo(QRectF(r.left(), r.top(), 2 * radius, 2 * radius), 90, 90);
        path.lineTo(r.left(), r.bottom() - radius);
        path.arcTo(QRectF(r.left(), r.bottom() - 2 * radius, 2 * radius, 2 * radius), 180, 90);
        path.lineTo(r.bottomRight());
        path.closeSubpath();
        painter.fillPath(path, Theme::pick(0xF0F0F0, 0x232323));
    }
};

FButton* makeCard(QWidget* parent, const QString& symbol, double symbolSize, const QString& help,
                  TimelineCardStyle::Shape shape = TimelineCardStyle::Shape::Card,
                  const std::optional<QString>& shortcut = std::nullopt)
{
    auto* button = new FButton(std::make_unique<TimelineCardStyle>(shape, symbolSize), QString(), parent);
    button->setSymbol(symbol);
    // No layout manager sizes these buttons, and layOut() reads their widths, so the size has to
    // be set here.
    button->resize(button->sizeHint());
    // A focused button would take the Space key as a click on itself.
    button->setFocusPolicy(Qt::NoFocus);
    button->setAccessibleName(help);
    tooltip(button, help, shortcut, 0, tooltipDelaySeconds);
    return button;
}

// The flag is a dynamic property, which reads as false until it is first set. Setting it doesn't
// repaint a widget, hence the update().
void setActive(FButton* button, bool active)
{
    if (button->property("active").toBool() == active)
        return;
    button->setProperty("active", active);
    button->update();
}

} // namespace

TimelineToolbar::TimelineToolbar(TimelineController* controller, QWidget* parent)
    : QWidget(parent)
    , controller_(controller)
{
    setFixedHeight(32);
    loop_ = makeCard(this, QStringLiteral("repeat"), 11, tr("Loop playback"));
    jumpStart_ = makeCard(this, QStringLiteral("backward.end.fill"), 11, tr("Jump to start"));
    play_ = makeCard(this, QStringLiteral("play.fill"), 12, tr("Play"), TimelineCardStyle::Shape::PlayButton,
                     QStringLiteral("Space"));
    jumpEnd_ = makeCard(this, QStringLiteral("forward.end.fill"), 11, tr("Jump to end"));

    resolution_ = new QWidget(this);
    resolutionCard_ = new ResolutionCard(resolution_);
    slider_ = new FTrackSlider(resolutionCard_);
    slider_->setRange(1, 4);
    slider_->setValue(1);
    slider_->setFocusPolicy(Qt::NoFocus);
    auto_ = new FButton(std::make_unique<TimelineCardStyle>(TimelineCardStyle::Shape::TrailingText, 0), tr("Auto"),
                        resolution_);
    auto_->setFocusPolicy(Qt::NoFocus);
    // Reads the size hint of auto_ and places slider_ and the card, so it can only run once all of
    // them exist.
    setSliderWidth(fullSliderWidth);
    tooltip(resolution_, tr("Timeline resolution (1–4×)"), std::nullopt, 0, tooltipDelaySeconds);
    tooltip(auto_, tr("Fit the timeline to the panel"), std::nullopt, 0, tooltipDelaySeconds);

    split_ = makeCard(this, QStringLiteral("scissors"), 11, tr("Split clip"));
    pause_ = makeCard(this, QStringLiteral("pause.rectangle"), 11, tr("Add pause"));
    crop_ = makeCard(this, QStringLiteral("crop"), 11, tr("Crop video"));

    connect(loop_, &QAbstractButton::clicked, controller_, &TimelineController::toggleLoop);
    connect(jumpStart_, &QAbstractButton::clicked, controller_, &TimelineController::jumpToStart);
    connect(play_, &QAbstractButton::clicked, controller_, &TimelineController::togglePlay);
    connect(jumpEnd_, &QAbstractButton::clicked, controller_, &TimelineController::jumpToEnd);
    connect(split_, &QAbstractButton::clicked, controller_, &TimelineController::toggleCutMode);
    connect(pause_, &QAbstractButton::clicked, controller_, &TimelineController::toggleDwellMode);
    connect(crop_, &QAbstractButton::clicked, controller_, &TimelineController::requestCrop);
    connect(slider_, &FTrackSlider::valueEdited, controller_, &TimelineController::setTimelineZoom);
    // "Auto" eases the zoom back to 1 over 0.2 s.
    auto* fit = new TimedTransition(200, TimedTransition::easeOut(), 1, this);
    // The controller is the context object, so these connections end with it; the transition is a
    // child of the toolbar.
    connect(fit, &TimedTransition::changed, controller_, [this, fit] { controller_->setTimelineZoom(fit->value()); });
    connect(auto_, &QAbstractButton::clicked, controller_, [this, fit] {
        if (controller_->timelineZoom() <= 1.01)
            return;
        // Start from the zoom in force now, which the slider may have changed since the last run;
        // the second call then eases to 1.
        fit->setTarget(controller_->timelineZoom(), false);
        fit->setTarget(1.0);
    });
    // Comes last because it touches the buttons made above.
    refresh();
}

void TimelineToolbar::refresh()
{
    const TimelineState* state = controller_->state();
    setActive(loop_, state->loopEnabled());
    setActive(split_, state->cutMode());
    setActive(pause_, state->dwellMode());
    setActive(crop_, state->cropActive());
    const bool playing = state->isPlaying();
    if (play_->symbol() != (playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"))) {
        play_->setSymbol(playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"));
        play_->update();
    }
    if (TooltipAttachment* tip = TooltipAttachment::of(play_))
        tip->setText(playing ? tr("Pause") : tr("Play"));
    play_->setAccessibleName(playing ? tr("Pause") : tr("Play"));
    if (slider_->value() != controller_->timelineZoom())
        slider_->setValue(controller_->timelineZoom());
    // Same threshold as in the click handler: a zoom of 1.005 counts as fitted already, so there
    // is nothing for the button to do.
    auto_->setEnabled(controller_->timelineZoom() > 1.01);
    const bool showCrop = controller_->cropAvailable;
    // isVisibleTo() ignores whether the toolbar itself is on screen, so the comparison also holds
    // before the window is first shown.
    if (crop_->isVisibleTo(this) != showCrop) {
        crop_->setVisible(showCrop);
        layOut();
    }
}

void TimelineToolbar::resizeEvent(QResizeEvent*) { layOut(); }

// The card, 10 points of air either side of the slider, then "Auto" joined
// to it.
void TimelineToolbar::setSliderWidth(int sliderWidth)
{
    const int cardWidth = sliderWidth + 2 * sliderPadding;
    const int autoWidth = auto_->sizeHint().width();
    resolutionCard_->setGeometry(0, 0, cardWidth, 26);
    slider_->setGeometry(sliderPadding, 0, sliderWidth, 26);
    // The extra 1 leaves a one-pixel gap between the card and "Auto": a 120 slider gives a 140
    // card and puts "Auto" at 141. resolutionWidth() repeats this sum and must change with it.
    auto_->setGeometry(cardWidth + 1, 0, autoWidth, 26);
    resolution_->setFixedSize(cardWidth + 1 + autoWidth, 26);
}

int TimelineToolbar::resolutionWidth(int sliderWidth) const
{
    return sliderWidth + 2 * sliderPadding + 1 + auto_->sizeHint().width();
}

// The middle group stays centred while there is room; a narrow row first
// shortens the slider, then moves the middle group towards the loop, and
// only a row too narrow for both leaves the slider out. Nothing overlaps.
void TimelineToolbar::layOut()
{
    const int y = 0;
    loop_->move(sidePadding, y);

    // Places the right-hand group from the right edge inwards. A hidden crop button takes neither
    // width nor spacing, so the pause button moves to the edge.
    int x = width() - sidePadding;
    if (!crop_->isHidden()) {
        x -= crop_->width();
        crop_->move(x, y);
        x -= spacing;
    }
    x -= pause_->width();
    pause_->move(x, y);
    x -= spacing + split_->width();
    split_->move(x, y);
    const int resolutionRight = x - spacing;

    const int middle = jumpStart_->width() + spacing + play_->width() + spacing + jumpEnd_->width();
    const int centred = (width() - middle) / 2;
    // QRect::right() is the last pixel inside the button, so 1 is added to get the edge beyond it.
    const int leftmost = loop_->geometry().right() + 1 + spacing;
    const int fixedWidth = resolutionWidth(0);
    int middleLeft = centred;
    // Room for the resolution control if the middle group stays centred. With a row of 800, a
    // middle of 100 and resolutionRight at 600, centred is 350 and this is 142; if "Auto" is 50
    // wide, fixedWidth is 71 and the slider gets the other 71.
    const int besideCentred = resolutionRight - (centred + middle + spacing);
    if (besideCentred >= fixedWidth + shortestSliderWidth) {
        setSliderWidth(std::min(fullSliderWidth, besideCentred - fixedWidth));
        resolution_->show();
    } else {
        setSliderWidth(shortestSliderWidth);
        // With resolutionRight at 570 in the same example, only 112 is free and 127 is needed. The
        // control then starts at 443, and the middle group moves from 350 to 335.
        const int resolutionLeft = resolutionRight - resolution_->width();
        const bool fits = resolutionLeft - spacing - leftmost >= middle;
        resolution_->setVisible(fits);
        // Without the slider, the group may reach as far as the split button, whose left edge x
        // still holds. In the clamp below, leftmost wins over both other limits, so the group
        // never moves onto the loop button.
        const int rightmost = (fits ? resolutionLeft : x) - spacing - middle;
        middleLeft = std::max(leftmost, std::min(centred, rightmost));
    }
    // Must follow setSliderWidth(), which fixes the width that the right alignment uses.
    resolution_->move(resolutionRight - resolution_->width(), y);

    jumpStart_->move(middleLeft, y);
    x = middleLeft + jumpStart_->width() + spacing;
    play_->move(x, y);
    x += play_->width() + spacing;
    jumpEnd_->move(x, y);
}

void TimelineToolbar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        controller_->clearSelectionFromToolbar();
    // The base handler ignores the press, so it goes on to the parent widget.
    QWidget::mousePressEvent(event);
}

} // namespace ostrel

#include "moc_TimelineToolbar.cpp"
