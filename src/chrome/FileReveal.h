#pragma once
// Shows a file selected in the desktop's file manager: the freedesktop
// FileManager1 ShowItems call on the session bus. Where no file manager
// answers there, the desktop's opener (xdg-open) opens the file's folder;
// where that is missing too, a failure toast says so. The path travels as a
// URL argument, never through a shell. Main thread; returns at once.

#include <QString>

namespace ostrel {

class FileReveal {
public:
    FileReveal() = delete;
    // `failure` is the toast's text when nothing can show the file.
    static void show(const QString& path, const QString& failure);
};

} // namespace ostrel
