#pragma once
// The shell with fakes where a person or hardware would answer: scripted
// save dialogs and open panel, a capture flow whose recording the test
// starts, and permission probes that report what the test says.

#include "app/AppServices.h"
#include "app/CaptureFlow.h"
#include "app/PermissionProbes.h"
#include "storage/Recording.h"

#include "common/TempDir.h"
#include "storage/ScriptedSaveDialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QTimer>
#include <QImage>
#include <QThread>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace ostrel {
class EditorView;
}

namespace ostrel::test {

class FakeCaptureFlow : public CaptureFlow {
public:
    bool recording = false;
    bool active = false; // the capture bar is up
    int begun = 0;
    int hidden = 0;
    int discarded = 0;
    int stopped = 0;
    // Files the running recording wrote; discardRecording() removes them.
    QStringList files;

    void begin() override { ++begun; }
    bool isRecording() const override { return recording; }
    bool isActive() const override { return active || recording; }
    void hideCaptureBar() override { ++hidden; }
    void discardRecording() override;
    void stopRecording() override { ++stopped; }
};

class FakeProbes : public PermissionProbes {
public:
    // Read on the permissions windows' probing thread.
    std::atomic<bool> screen = true;
    std::atomic<Device> cameraDevice = Device::Opens;
    std::atomic<bool> audio = true;
    std::atomic<bool> input = true;
    std::atomic<int> probes = 0;
    std::atomic<bool> probedOnMainThread = false;
    QString devices = QStringLiteral("/dev"); // the folder watched for devices

    bool screenCapture() override
    {
        ++probes;
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            probedOnMainThread = true;
        return screen;
    }
    Device camera() override { return cameraDevice; }
    bool audioServer() override { return audio; }
    bool rawInput() override { return input; }
    QString deviceFolder() const override { return devices; }
};

struct AppFixture {
    AppFixture();
    ~AppFixture();

    // A recording in the unsaved folder (a real little movie when asked).
    Recording unsavedRecording(const QString& base, bool realMovie = false);
    // A project package with a state that reads back.
    Recording project(const QString& name, bool realMovie = false);
    // The same whose movie has uneven picture times, as a screen that
    // changes little gives: a picture at 0 s, the next at 0.117 s.
    Recording unevenProject(const QString& name);
    // Saves a PNG of the widget under build/screenshots/app/.
    static void screenshot(QWidget* widget, const QString& name);
    // Opens a recording in the editor window the app's way, at that window
    // size, and waits for its tab, loaded, in the active window.
    EditorView* openTab(const Recording& recording, QSize windowSize);

    TempDir dir;
    std::shared_ptr<ScriptedSaveDialogs> dialogs = std::make_shared<ScriptedSaveDialogs>();
    std::shared_ptr<FakeProbes> probes = std::make_shared<FakeProbes>();
    FakeCaptureFlow* flow = nullptr;
    std::optional<QString> chosenProject;
    std::unique_ptr<AppServices> services;
};

// Counts the events of one type that reach a widget, its own or passed on
// by a child (presses, releases).
class EventCounter : public QObject {
public:
    EventCounter(QWidget* watched, QEvent::Type type) : type_(type) { watched->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == type_)
            ++count;
        return false;
    }

private:
    QEvent::Type type_;
};

// Acts on the next file panel the application opens modally, from the
// panel's own event loop.
struct PanelDriver {
    explicit PanelDriver(std::function<void(QFileDialog*)> act)
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this, act] {
            auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!panel || !panel->isVisible())
                return;
            timer.stop();
            act(panel);
        });
        timer.start();
    }
    QTimer timer;
};

// A 2-second 320×180 H.264 movie made by ffmpeg from a test pattern.
bool makeMovie(const QString& path);
// The same without its pictures from 1/60 s to 6/60 s: its first picture
// stays on screen until 7/60 s (0.117 s).
bool makeUnevenMovie(const QString& path);

} // namespace ostrel::test
