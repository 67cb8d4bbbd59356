#pragma once
// The one gate every way of quitting goes through (the menus, Ctrl+Q, the
// tray, closing the last window, the session manager). Every question comes
// first: a running recording, running exports, then each editor with
// unsaved work in turn, in the order of the tabs. Only when the user has
// let the whole quit go ahead is anything stopped or thrown away: the
// recording is stopped and its files removed, the exports are cancelled
// and waited for (so their unfinished files go), and the recordings the
// user deleted go to the Trash. A Cancel anywhere leaves all of it running
// as it was. A project saved on the way stays saved.
// Main thread only; blocks while its questions are open.

#include "app/EditorRegistry.h"
#include "storage/Recording.h"

#include <QList>

class QString;

namespace ostrel {

class AppServices;

class QuitGuard {
public:
    explicit QuitGuard(AppServices& services);

    // True when the application may quit now; what the answers asked for
    // has then been done.
    bool mayQuit();

private:
    // "Cancel" (the default) or "Quit anyway"; true for the latter. Asked
    // clear of the capture bar, whose clock stays in view.
    bool askToQuitAnyway(const QString& message, const QString& informative);
    bool askAboutRecording();
    bool askAboutExports();
    QList<EditorRegistry::Entry> editorsInTabOrder() const;
    bool askAboutEditors();
    void carryOut();

    AppServices& services_;
    bool discardRecording_ = false;
    bool cancelExports_ = false;
    QList<Recording> toTrash_;
};

} // namespace ostrel
