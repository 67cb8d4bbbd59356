#pragma once
// Hover tooltips of our own: a control gets one with ostrel::tooltip(), which
// shows the text (and a dimmer shortcut hint) in the one shared tooltip panel
// below the control after `delaySeconds`, or at once when the delay is 0 or
// less. The panel never takes focus or mouse events. Main thread only.

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class QWidget;

namespace ostrel {

// Hover tracking for one control; a child of the control, so it lives and
// dies with it. Changing the text while the pointer rests on the control
// updates the shown tooltip at once.
class TooltipAttachment : public QObject {
    Q_OBJECT
public:
    TooltipAttachment(QWidget* control, QString text, std::optional<QString> shortcut, qreal extraGap,
                      double delaySeconds);
    ~TooltipAttachment() override;

    static TooltipAttachment* of(const QWidget* control);

    QString text() const { return text_; }
    void setText(const QString& text);
    std::optional<QString> shortcut() const { return shortcut_; }
    void setShortcut(const std::optional<QString>& shortcut);
    qreal extraGap() const { return extraGap_; }
    double delaySeconds() const { return delaySeconds_; }
    void setDelaySeconds(double seconds) { delaySeconds_ = seconds; }
    bool hovering() const { return hovering_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void present(double delaySeconds);
    void watchWindow();
    void stopHovering();

    QPointer<QWidget> control_;
    QPointer<QWidget> window_; // the control's window, watched while hovered
    QString text_;
    std::optional<QString> shortcut_;
    qreal extraGap_ = 0;
    double delaySeconds_ = 0;
    bool hovering_ = false;
};

// Attaches a tooltip to `control` (or updates the one it has) and returns it.
// `extraGap` is added to the standard 6 px between control and panel.
TooltipAttachment* tooltip(QWidget* control, const QString& text, const std::optional<QString>& shortcut,
                           qreal extraGap, double delaySeconds);

} // namespace ostrel
