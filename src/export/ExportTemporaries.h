#pragma once
// The temporary files an export writes beside its destination
// ("<UUID>.<suffix>": the movie before its rename, the sound it muxes in),
// listed while they exist, so that those of an export that died with its
// process (killed by the kernel, or by the user) go at the next start. The
// list is a private folder in the app's data folder ("Exports in progress"):
// one entry a temporary, named after its UUID, holding its path.
//
// Any thread. An entry that cannot be written is no failure of the export:
// its temporary would only stay after a kill, as before.

#include <QString>

namespace ostrel {

class ExportTemporaries {
public:
    ExportTemporaries() = delete;

    // A fresh "<UUID>.<suffix>" path in the destination's folder, listed.
    static QString create(const QString& destination, const QString& suffix);
    // Takes path off the list (it was renamed into place or removed).
    static void release(const QString& path);

    // Removes the temporaries of exports that died: each listed file still
    // there as the export left it (a regular file of this user, not a link,
    // under the name its entry gives), then every entry. Anything else is
    // left alone. Call at start, before any export; returns how many files
    // went.
    static int removeLeftovers();

    static QString listFolder();
};

} // namespace ostrel
