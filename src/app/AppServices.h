#pragma once
// The process's shared services: the recent-projects store, the editor and
// launcher window controllers, the registry of open editors and the capture
// flow. main() makes one and installs it as shared(); tests make their own.
// Main thread only.

#include "app/CaptureFlow.h"
#include "app/HidingWindow.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace ostrel {

class EditorRegistry;
class EditorWindowController;
class LauncherWindowController;
class RecordingStore;

class AppServices : public QObject {
    Q_OBJECT
public:
    // Makes the capture flow on first use of flow().
    using FlowFactory = std::function<std::unique_ptr<CaptureFlow>()>;
    // The open panel: a chosen project package, or none when cancelled.
    using ProjectChooser = std::function<std::optional<QString>()>;

    AppServices(FlowFactory flowFactory, ProjectChooser chooseProject, QObject* parent = nullptr);
    ~AppServices() override;

    // The installed instance; null before one is installed.
    static AppServices* shared();
    static void setShared(AppServices* services);

    RecordingStore& store() const { return *store_; }
    EditorRegistry& editorRegistry() const { return *registry_; }
    EditorWindowController& editorWindow() const { return *editorWindow_; }
    LauncherWindowController& launcher() const { return *launcher_; }
    // Created on first use, then kept; its hand-off closures are set here.
    CaptureFlow& flow();
    bool hasFlow() const { return flow_ != nullptr; }

    // The open panel, then the chosen package in a tab.
    void openProjectPanel();
    // The most recent project that still exists, in a tab; a message that
    // says why nothing opens without one.
    void openLatestProject();
    // Shows the editor window when it has tabs, else the launcher.
    void showEditorOrLauncher();
    // The way out through the quit guard (the application delegate sets
    // it); the capture flow's "Restart app" uses it. True when quitting.
    std::function<bool()> requestQuit;

signals:
    // A window of the shell was made: the delegate gives it its menus.
    void windowCreated(ostrel::HidingWindow* window);
    // A recording started, ticked or ended (the tray shows it).
    void recordingStatusChanged(bool recording, const QString& elapsed);
    // A recording is about to start (true), or has ended or failed (false).
    void capturingChanged(bool capturing);

private:
    FlowFactory flowFactory_;
    ProjectChooser chooseProject_;
    std::unique_ptr<RecordingStore> store_;
    std::unique_ptr<EditorRegistry> registry_;
    std::unique_ptr<LauncherWindowController> launcher_;
    std::unique_ptr<EditorWindowController> editorWindow_;
    std::unique_ptr<CaptureFlow> flow_;
};

// Shows a window (restoring it when minimized), raises it and gives it
// the keyboard.
void bringForward(class QWidget* window);

} // namespace ostrel
