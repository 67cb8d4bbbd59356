#pragma once
// Folders that only this user can enter: created with mode 0700, refused when
// the path is a symbolic link or belongs to someone else, so nothing planted
// in a shared temporary directory can redirect our files.

#include <QString>

namespace ostrel {

class PrivateFolder {
public:
    // Makes sure path is a private folder (creating it and its missing
    // parents); returns false when it cannot be made or is not safe to use.
    static bool ensure(const QString& path);

    // "<temporary location>/ostrel-<uid>/<name>", made private; an empty
    // string when it cannot be made.
    static QString temporary(const QString& name);
};

} // namespace ostrel
