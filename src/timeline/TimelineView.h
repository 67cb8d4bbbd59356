#pragma once
// The editor tab's timeline: a toolbar above the rows, the rows in a
// horizontal scroll area that magnifies 1 to 4 times, and everything the
// rows do through TimelineController. It reads the document from the tab's
// EditorModel and the playhead, selection and tool modes from the tab's
// TimelineState, and reaches the rest of the editor only through its
// signals: seek, play/pause, frame preview and crop. Without an editor
// connected it still runs, which is how it is tested.
//
// Space plays and pauses anywhere in the window unless a text field has the
// focus; Escape turns the pause tool off. Main thread only.

#include <QWidget>

class QScrollArea;

namespace ostrel {

class EditorModel;
class TimelineCanvas;
class TimelineController;
class TimelineState;
class TimelineToolbar;

class TimelineView : public QWidget {
    Q_OBJECT

public:
    TimelineView(EditorModel* model, TimelineState* state, QWidget* parent = nullptr);

    TimelineController* controller() const { return controller_; }
    TimelineToolbar* toolbar() const { return toolbar_; }
    TimelineCanvas* canvas() const { return canvas_; }

    // Whether the editor answers previewFrameRequested and cropRequested;
    // without crop the toolbar has no crop tool.
    void setPreviewAvailable(bool available);
    void setCropAvailable(bool available);

    QSize sizeHint() const override;

Q_SIGNALS:
    // The playhead moved to a source time; the state is already written.
    void seekRequested(double seconds);
    void togglePlayRequested();
    // Show the frame at a source time without moving the playhead…
    void previewFrameRequested(double seconds);
    // …and go back to the playhead's frame.
    void previewEnded();
    void cropRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitCanvas();
    void centreOnPlayhead();
    void refresh();

    TimelineController* controller_;
    TimelineToolbar* toolbar_;
    QScrollArea* scroll_;
    TimelineCanvas* canvas_;
};

} // namespace ostrel
