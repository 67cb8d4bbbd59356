#pragma once
// A checkable menu entry that toggles without closing its menu, so several
// options can be set in a row (QMenu closes on every triggered entry). A
// click or Return/Enter/Space on the entry toggles it in place; the menu
// closes as usual on any other entry, Escape or a click outside.
// Main thread only.

class QAction;

namespace ostrel {

// The action must already be in a QMenu.
void keepMenuOpenOn(QAction* toggle);

} // namespace ostrel
