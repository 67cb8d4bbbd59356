#pragma once
// Draws a disabled control, children included, as one picture at a reduced
// opacity; an enabled one as it is. Call from the control's changeEvent on
// QEvent::EnabledChange (and once after construction if it starts disabled).

class QWidget;

namespace ostrel {

void applyDisabledDimming(QWidget* control, double disabledOpacity);

} // namespace ostrel
