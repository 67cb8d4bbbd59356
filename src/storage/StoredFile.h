#pragma once
// Whole-file reads and replacing writes of the documents the storage layer
// keeps (project states, presets, their images), and the conversion between
// Qt's paths and std::filesystem's.
//
// Reads take regular files only, never through a link at the name (a FIFO or
// device under a stored name would block or never end), up to a size limit. Writes go to a temporary name
// beside the target and are renamed into place, so a reader never sees half
// a file and a failed write leaves the old content. Any thread.

#include <QByteArray>
#include <QString>

#include <filesystem>
#include <optional>

namespace ostrel {

class StoredFile {
public:
    StoredFile() = delete;

    // Larger files are refused unread.
    static constexpr qint64 maximumBytes = qint64(512) * 1024 * 1024;

    // The file's bytes; none when it is missing, a link, not a regular file,
    // unreadable or larger than maximumBytes.
    static std::optional<QByteArray> read(const QString& path);
    // Replaces the file's content through DurableFile (every write checked,
    // synced before the rename; a link at path is refused); on failure
    // returns false, puts the reason in *error when given, and leaves
    // whatever was at path.
    static bool write(const QString& path, const QByteArray& bytes, QString* error = nullptr);
    // The same, the file made mode 0600 whatever its mode was: a project
    // package's files are the user's alone, like the recording they hold.
    static bool writePrivate(const QString& path, const QByteArray& bytes, QString* error = nullptr);

    // Copies the regular file at `from` to a new file at `to` without
    // following a symbolic link at either end: a link, a FIFO or a device
    // at `from`, or anything already at `to`, fails. On failure returns
    // false, puts the reason in *error when given, and leaves nothing at to.
    static bool copyRegular(const QString& from, const QString& to, QString* error = nullptr);

    static std::filesystem::path toFilesystem(const QString& path);
    static QString fromFilesystem(const std::filesystem::path& path);
};

} // namespace ostrel
