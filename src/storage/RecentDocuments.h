#pragma once
// The application's own list of recently opened project packages, most recent
// first, kept in the settings under "recentDocuments" and bounded to
// `maximumCount` entries. Entries are kept even when their file is gone;
// readers filter what they need. Main thread only (it uses AppSettings).

#include <QString>
#include <QStringList>

namespace ostrel {

class RecentDocuments {
public:
    RecentDocuments() = delete;

    static constexpr int maximumCount = 10;

    static QStringList paths();
    // Moves path (made absolute and clean) to the front, dropping the oldest
    // entry beyond maximumCount.
    static void add(const QString& path);
    static void remove(const QString& path);
    static void clear();
};

} // namespace ostrel
