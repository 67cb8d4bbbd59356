#pragma once
// The editors of the open tabs, found by the identity of the recording each
// shows (its package, else its movie), compared by real path so that a
// package reached through a link finds its one editor. An editor view
// registers when it has set its tab up and removes itself when it goes
// away. When Save As or a first save turns a recording into a project, the
// entry moves to the new package's identity, so closing that tab or
// quitting still finds it.
// Main thread only.

#include "storage/Recording.h"

#include <QList>

#include <QObject>
#include <QPointer>
#include <QString>

namespace ostrel {

class EditorModel;

class EditorRegistry : public QObject {
    Q_OBJECT
public:
    struct Entry {
        Recording recording;            // as registered, or the project it became
        QPointer<EditorModel> editor;   // owned by the tab's view
    };

    explicit EditorRegistry(QObject* parent = nullptr);

    // Replaces any entry under the recording's identity.
    void registerEditor(const Recording& recording, EditorModel* editor);
    void unregisterEditor(const QString& id);
    const Entry* find(const QString& id) const;
    // In the order they were registered.
    QList<Entry> entries() const;

    // The recording known as oldID is now the package at projectPath.
    void projectCreated(const QString& oldID, const QString& projectPath);

private:
    // The entry registered under exactly this identity, else the one whose
    // recording is at the same real path; -1 for none.
    qsizetype indexOf(const QString& id) const;

    QList<Entry> entries_;
};

} // namespace ostrel
