#pragma once
// The row above the timeline: loop on the left; jump to start, play/pause
// and jump to end in the middle, centred whatever the sides hold; on the
// right the resolution slider with "Auto", the split tool, the pause tool
// and, when the editor offers it, the crop tool. A narrow row shortens the
// slider, then moves the middle group aside; no two controls ever overlap.
// A click on the row outside its buttons clears the selection of timeline
// items. Main thread only.

#include <QWidget>

namespace ostrel {

class FButton;
class FTrackSlider;
class TimelineController;

class TimelineToolbar : public QWidget {
    Q_OBJECT

public:
    explicit TimelineToolbar(TimelineController* controller, QWidget* parent = nullptr);

    // Re-reads the tools' states, the play symbol and the zoom.
    void refresh();

    FButton* loopCard() const { return loop_; }
    FButton* jumpToStartCard() const { return jumpStart_; }
    FButton* playButton() const { return play_; }
    FButton* jumpToEndCard() const { return jumpEnd_; }
    FButton* splitCard() const { return split_; }
    FButton* pauseCard() const { return pause_; }
    FButton* cropCard() const { return crop_; }
    FButton* autoButton() const { return auto_; }
    FTrackSlider* resolutionSlider() const { return slider_; }
    // The slider's card with "Auto".
    QWidget* resolutionControl() const { return resolution_; }

    QSize sizeHint() const override { return {600, 32}; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void layOut();
    void setSliderWidth(int sliderWidth);
    int resolutionWidth(int sliderWidth) const;

    TimelineController* controller_;
    FButton* loop_;
    FButton* jumpStart_;
    FButton* play_;
    FButton* jumpEnd_;
    QWidget* resolution_;
    QWidget* resolutionCard_;
    FTrackSlider* slider_;
    FButton* auto_;
    FButton* split_;
    FButton* pause_;
    FButton* crop_;
};

} // namespace ostrel
