#include "uikit/FInlineTextField.h"

#include "uikit/Theme.h"
#include "uikit/WindowPress.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace ostrel {

FInlineTextField::FInlineTextField(QWidget* parent)
    : NoInsetTextField(parent)
{
    applyTheme();
    qApp->installEventFilter(this);
}

FInlineTextField::~FInlineTextField()
{
    qApp->removeEventFilter(this);
}

void FInlineTextField::applyTheme()
{
    // 10.5 px: pixel sizes are whole, so the size goes in as points.
    QFont font = Theme::mono();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dotsPerInch = screen ? screen->logicalDotsPerInchY() : 96.0;
    font.setPointSizeF(10.5 * 72.0 / (dotsPerInch > 0 ? dotsPerInch : 96.0));
    setFont(font);
    setTextColor(Theme::primaryText());
}

void FInlineTextField::setValueText(const QString& text)
{
    if (isEditing() || this->text() == text)
        return;
    setText(text);
}

bool FInlineTextField::eventFilter(QObject* watched, QEvent* event)
{
    if (!isEditing())
        return false;
    const std::optional<QPointF> point = leftPressInWindow(watched, event);
    if (!point || watched != window()->windowHandle())
        return false;
    const QPointF local = mapFrom(window(), *point);
    if (!QRectF(rect()).contains(local))
        clearFocus(); // ends editing; the press is still delivered
    return false;
}

void FInlineTextField::focusOutEvent(QFocusEvent* event)
{
    NoInsetTextField::focusOutEvent(event);
    // A context menu or another application taking the keyboard does not
    // end the edit; the user comes back to it.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    // Only a left press outside ends the edit, and it has cleared the focus
    // before the press moved it; a press of another button that took the
    // keyboard gives it back.
    if (event->reason() == Qt::MouseFocusReason) {
        QTimer::singleShot(0, this, [this] {
            if (isVisible() && window()->isActiveWindow())
                setFocus(Qt::OtherFocusReason);
        });
        return;
    }
    emit committed();
}

void FInlineTextField::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        clearFocus();
        return;
    }
    NoInsetTextField::keyPressEvent(event);
}

} // namespace ostrel

#include "moc_FInlineTextField.cpp"
