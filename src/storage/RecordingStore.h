#pragma once
// The recent project packages as an observable list, and the two shared
// operations on the unsaved folder ("Ostrel/Unsaved" in the user's data
// folder): where it is and which recordings it holds.
//
// Nothing here reports an error: a folder that cannot be made still yields
// its path, one that cannot be listed holds no recordings, and recent
// packages that are gone are left out.
//
// The object and `recordings` belong to the main thread. The static members
// only read fixed locations and may be called from any thread.

#include "storage/Recording.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

namespace ostrel {

class RecordingStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<ostrel::Recording> recordings READ recordings NOTIFY recordingsChanged)
public:
    explicit RecordingStore(QObject* parent = nullptr);

    // The recent packages that still exist, most recently opened first, each
    // with moviePath = package + "/video.mov" (not checked) and projectPath set.
    const QList<Recording>& recordings() const { return recordings_; }
    // Rebuilds recordings from the recent-documents list; one change signal.
    void refresh();

    // "Ostrel" in the user's data folder, which holds the unsaved folder and
    // the presets' folders; not created here.
    static QString dataDirectory();
    // The unsaved folder, created (with its parents) when missing.
    static QString unsavedDirectory();
    // The screen movies in the unsaved folder, newest first: visible ".mov"
    // files (extension in any case) except camera movies (" camera.mov",
    // " kamera.mov"), each without a projectPath.
    static QList<Recording> unsavedRecordings();

    // Names of the files of one recording, all beside its screen movie and
    // sharing its base name (the movie's name without its extension).
    static QString movieFileName(const QDateTime& start); // "Ostrel yyyy-MM-dd HH.mm.ss.mov"
    static QString cameraPath(const QString& moviePath);      // base + " camera.mov"
    static QString audioPath(const QString& moviePath);       // base + " audio.m4a"
    static QString systemAudioPath(const QString& moviePath); // base + " system.m4a"
    static QString deviceAudioPath(const QString& moviePath); // base + " device.m4a"
    // The edits of a recording never saved as a project, kept for its next
    // opening when the session ended without anybody to ask.
    static QString keptEditsPath(const QString& moviePath); // base + " project.json"

signals:
    void recordingsChanged();

private:
    QList<Recording> recordings_;
};

} // namespace ostrel
