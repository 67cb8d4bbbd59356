#pragma once
// The box of a typed number: the value box of FSliderRow and the box of
// FScrubField. Showing, it draws an optional icon, the number and its unit;
// a click turns it into a text field (typing). Typing commits on Return,
// on Escape (which keeps the typed text, like Return), on the field losing
// focus and on a left press more than 4 px outside the box; text that is no
// number leaves the value as it was. Up and Down step the value while
// typing (ten steps with Shift). A scrubbable box changes the value with a
// horizontal drag of 2 px or more while showing. The box is a stop of the
// surrounding panel's Tab order while it is enabled. Main thread only.

#include "uikit/FieldBox.h"
#include "uikit/NumberFieldRules.h"

#include <optional>

namespace ostrel {

class FClickOutsideCommit;
class FieldTabStop;
class NoInsetTextField;

class NumberEntryBox : public FieldBox {
    Q_OBJECT
public:
    static constexpr int padding = 8;

    NumberEntryBox(NumberFieldRules rules, FFieldJoin join, QWidget* parent = nullptr);

    const NumberFieldRules& rules() const { return rules_; }
    void setRules(const NumberFieldRules& rules);
    double value() const { return value_; }
    void setValue(double value);
    // A symbol drawn before the number (scrub field).
    void setIcon(const QString& symbol);
    void setScrubbable(bool scrubbable);
    // Space between icon, number and unit: 3 in the slider row, 5 in the scrub field.
    void setSpacing(int spacing);

    bool isEditing() const { return editing_; }
    QString text() const;
    QString displayValue() const { return rules_.display(value_); }
    NoInsetTextField* textField() const { return field_; }
    FieldTabStop* tabStop() const { return tabStop_; }

    void beginEditing();
    void commitText();

signals:
    // A change made by the user: typed, stepped or scrubbed.
    void valueEdited(double value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void edit(double value);
    int iconWidth() const;
    void placeField();

    NumberFieldRules rules_;
    double value_ = 0;
    QString icon_;
    bool scrubbable_ = false;
    int spacing_ = 3;
    bool editing_ = false;
    std::optional<QPointF> pressAt_;
    std::optional<double> dragStartValue_;
    NoInsetTextField* field_;
    FClickOutsideCommit* clickOutside_;
    FieldTabStop* tabStop_;
};

} // namespace ostrel
