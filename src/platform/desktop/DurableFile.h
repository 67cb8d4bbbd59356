#pragma once
// Replaces a stored file (a project's state, a recording's metadata, a
// preset) so that a failure never costs the old content. The new bytes go
// to a fresh file beside the target; every write is checked, the file is
// synced to the disk and its size checked against what was meant to be
// there, and only then is it renamed over the target (and the folder
// synced, so the rename itself lasts). A full disk, a quota or an I/O error
// at any step leaves the target as it was and no temporary file behind.
//
// QSaveFile is not used for this: with the bytes still in its buffer when a
// full disk refuses them, its commit() reports success and renames an empty
// file over the target.
//
// A link at the target's name is refused ("Too many levels of symbolic
// links"): nothing is written through it. Any thread.

#include <QByteArrayView>
#include <QString>

namespace ostrel {

class DurableFile {
public:
    DurableFile() = delete;

    enum class Access {
        // The mode of the file being replaced; a new file gets the umask's.
        Kept,
        // Mode 0600, whatever was there before.
        OwnerOnly,
    };

    // Puts bytes at path as one whole file. On failure returns false, puts
    // the system's description of the failed step in *error when given, and
    // leaves whatever was at path; the one exception is a folder that cannot
    // be synced after the rename, reported as a failure with the new file
    // already in place (whether it lasts is then unknown).
    static bool replace(const QString& path, QByteArrayView bytes, Access access = Access::Kept,
                        QString* error = nullptr);
};

// The system's description of an errno value, in the user's language.
QString systemErrorText(int error);

} // namespace ostrel
