#pragma once
// Shows a file selected in the desktop's file manager: the freedesktop
// FileManager1 ShowItems call on the session bus. The path travels as a URL
// argument, never through a shell. Main thread; returns at once.

#include <QString>

#include <functional>

namespace ostrel {

class FileReveal {
public:
    FileReveal() = delete;
    // When no file manager answers: `noFileManager` runs when given, else
    // the desktop opens the file's folder.
    static void show(const QString& path, std::function<void()> noFileManager = {});
};

} // namespace ostrel
