#pragma once
// The shell's buttons until the UI kit's button styles are in the build:
// a filled accent capsule and a quiet secondary one.

#include <QPushButton>

namespace ostrel::shell {

QPushButton* primaryButton(const QString& text, QWidget* parent);
QPushButton* secondaryButton(const QString& text, QWidget* parent);
// The title with a dimmed shortcut hint after it, e.g. "New recording  Ctrl+N".
QString withShortcut(const QString& title, const QKeySequence& shortcut);
// The application's logo mark, tinted with colour, at the given width.
// Registers the shell's compiled-in icons (":/ostrel/…"); call before use.
void ensureResources();
QPixmap logoMark(int width, const QColor& colour, qreal devicePixelRatio = 1.0);

} // namespace ostrel::shell
