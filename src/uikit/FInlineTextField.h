#pragma once
// A borderless text field edited in place. Editing starts when the field
// takes focus and ends on Return, on a focus change, or on a left press
// anywhere else in the same window (no margin); each end emits committed()
// once, after textChanged has delivered the final text. A press in another
// window, a right press, or a press while not editing changes nothing.
// setValueText() does not replace text the user is typing. Main thread only.

#include "uikit/NoInsetTextField.h"

namespace ostrel {

class FInlineTextField : public NoInsetTextField {
    Q_OBJECT
public:
    explicit FInlineTextField(QWidget* parent = nullptr);
    ~FInlineTextField() override;

    // The caller's value; ignored while the user is typing.
    void setValueText(const QString& text);
    bool isEditing() const { return hasFocus(); }

signals:
    void committed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyTheme();
};

} // namespace ostrel
