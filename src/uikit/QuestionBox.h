#pragma once
// Every question and message the application asks in a box of its own, built
// one way: Escape and the window's close button answer the Cancel button (a
// box without one ends with its only button, or with no answer), the box is
// wide enough that a window manager's title bar shows its title whole and
// that its texts do not wrap into a narrow column, and when it closes the
// keyboard goes back to the window that had it when the box opened (a sheet
// the box's owner window holds, say), as long as that window is still shown.
// Main thread only.

#include <QMessageBox>
#include <QPointer>
#include <QRect>

#include <optional>

class QSpacerItem;

namespace ostrel {

class QuestionBox : public QMessageBox {
    Q_OBJECT
public:
    // `title` is the window's title; empty gives the application's name.
    QuestionBox(QWidget* parent, const QString& message, const QString& informative = {},
                const QString& title = {}, Icon icon = NoIcon);
    ~QuestionBox() override;

    enum class Answer { Default, Cancel, Destructive };
    // Adds a button after the ones already there. Default is pressed by
    // Return; Cancel is the one Escape presses (and the one Return presses
    // when no button is the default).
    QPushButton* addAnswer(const QString& text, Answer answer);

    // Shows the box modally and waits: the index of the pressed button in
    // the order added, or -1 when the box ended without one.
    int ask();

    // Places the box above a window it must leave uncovered (its frame, in
    // global coordinates), else below it, else beside it, on that window's
    // screen; where none of them has room, the box stands where it would.
    void keepClearOf(const QRect& area);

    // What the window manager's title bar takes beside the title (its
    // buttons and margins), and the line length texts wrap at.
    static constexpr int kTitleBarAllowance = 150;
    static constexpr int kTextWidth = 440;
    // Between the box's frame and the window it keeps clear of; and what a
    // window manager's frame takes above and below a box it has not framed
    // yet (its title bar and borders).
    static constexpr int kClearGap = 12;
    static constexpr int kFrameHeightAllowance = 40;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void floorWidth();
    void giveKeyboardBack();
    void placeClear();

    QList<QPushButton*> answers_;
    QPointer<QWidget> returnWindow_;
    QPointer<QWidget> returnFocus_;
    QPointer<QLayout> flooredLayout_;
    QSpacerItem* titleFloor_ = nullptr;
    QSpacerItem* textFloor_ = nullptr;
    std::optional<QRect> clearOf_;
};

} // namespace ostrel
