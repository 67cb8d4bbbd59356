#pragma once
// How the rest of the system names one recording: unsaved (a screen movie in
// the unsaved folder) or saved as a project package. Paths are absolute local
// file paths.

#include <QDateTime>
#include <QString>

#include <optional>

namespace ostrel {

struct Recording {
    // The screen movie: in the unsaved folder, or the package's "video.mov".
    QString moviePath;
    // The project package, when the recording was saved as one.
    std::optional<QString> projectPath;

    bool operator==(const Recording&) const = default;

    // Identity for tabs, the editor registry and the save dialogs: the
    // package when there is one, else the movie.
    QString id() const;
    // True when both identities name the same file or folder, also when one
    // reaches it through a symbolic link or a path with "." or "..".
    static bool sameID(const QString& a, const QString& b);
    // The path with every link in it resolved; the cleaned path itself when
    // nothing is there (yet, or any more).
    static QString realPath(const QString& path);
    // The package's "metadata.json", or the movie's path with its extension
    // replaced by "json" (appended when the name has no extension).
    QString metadataPath() const;
    // When the file at moviePath was created, read anew on each call: its birth
    // time, else (file systems that keep none) its modification time, else
    // distantPast() when the file is missing.
    QDateTime created() const;

    // Earlier than any real file date: 1 January of the year 1, UTC.
    static QDateTime distantPast();
};

} // namespace ostrel
