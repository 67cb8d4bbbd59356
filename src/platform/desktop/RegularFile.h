#pragma once
// Opens a stored file for reading as its writer left it. Every writer of ours
// refuses a link at a file's name; a reader does the same, and takes nothing
// but a regular file: a FIFO put at the name would block the reader until a
// writer came, a device would never end. The open itself never waits. Any
// thread.

#include <QFile>
#include <QString>

namespace ostrel {

// The descriptor of the regular file at path, opened for reading (close-on-
// exec); -ELOOP for a link at the name, -EINVAL for anything but a regular
// file, else -errno of the failed open.
int openRegularFileForReading(const QString& path);

// The same, handed to file (which then owns the descriptor). False when
// refused or when the file cannot be opened.
bool openRegularFile(QFile& file, const QString& path);

} // namespace ostrel
