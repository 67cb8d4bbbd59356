#pragma once
// Shows a file selected in the desktop's file manager: the freedesktop
// FileManager1 ShowItems call on the session bus, or, when no file manager
// answers it, the file's folder opened by the desktop. The path travels as
// a URL argument, never through a shell. Main thread; returns at once.

#include <QString>

namespace ostrel {

class FileReveal {
public:
    FileReveal() = delete;
    static void show(const QString& path);
};

} // namespace ostrel
