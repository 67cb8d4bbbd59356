#pragma once
// Saves what a control renders as a PNG under build/screenshots/uikit/, on
// the panel surface of the appearance in force, for a reviewer to look at.
// Not compared against anything.

#include <QString>

class QWidget;

namespace ostrel {

// Writes "<name>-dark.png" or "<name>-light.png" and returns the path.
QString saveControlShot(QWidget* control, const QString& name);

// Sets the appearance for the scope and restores dark afterwards.
class AppearanceScope {
public:
    explicit AppearanceScope(bool dark);
    ~AppearanceScope();
};

} // namespace ostrel
