/*
 * Drives an editor view through scripted changes chosen by launch arguments and one setting, and
 * logs what some of them lead to. schedule() applies a few model settings at once and queues the
 * rest as timed steps, which run from the event loop after it has returned. The steps of one
 * script rely on the order of their delays. Scripts started together share the view's model,
 * canvas state and undo stack, so their effects mix.
 */
#include "canvas/EditorSelfTests.h"

#include "canvas/CanvasState.h"
#include "canvas/EditorView.h"
#include "canvas/PlaybackTransport.h"
#include "editor/EditorModel.h"
#include "platform/desktop/AppSettings.h"
#include "platform/desktop/DebugDiag.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QKeySequence>
#include <QPointer>
#include <QTimer>
#include <QUndoStack>

#include <charconv>

namespace ostrel {
namespace {

// Optional, so that an empty list set by a test still replaces the real arguments.
std::optional<QStringList>& testArguments()
{
    static std::optional<QStringList> arguments;
    return arguments;
}

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The address as a decimal number: equal numbers in two log lines mean the same object.
QString identity(const void* object)
{
    return object ? QString::number(reinterpret_cast<quintptr>(object)) : QStringLiteral("nil");
}

// Runs `script` on the main queue `seconds` from now, while the view lives.
template <class Script>
void later(EditorView& view, double seconds, Script script)
{
    // The view is also the timer's context object, so its destruction cancels the call. The delay
    // is cut to whole milliseconds: 2.5 becomes 2500.
    QPointer<EditorView> guard = &view;
    QTimer::singleShot(static_cast<int>(seconds * 1000), &view, [guard, script] {
        if (guard)
            script(*guard);
    });
}

Annotation annotation(const char* text, double start, double end, double x, double y)
{
    Annotation a;
    a.text = text;
    a.start = start;
    a.end = end;
    a.x = x;
    a.y = y;
    return a;
}

MaskRegion mask(double x, double y, double w, double h, MaskMode mode, double corner, double feather)
{
    MaskRegion m;
    m.x = x;
    m.y = y;
    m.w = w;
    m.h = h;
    m.mode = mode;
    m.cornerRadiusPx = corner;
    m.featherPx = feather;
    return m;
}

void seekAndHold(EditorView& view, double seconds)
{
    view.seek(seconds);
    view.transport().setCurrent(seconds);
}

// Changes the zoom level at 2.5 s, undoes it at 4 s through the active window's Undo action, and
// logs the level again at 5 s. The last value shows whether the undo reached the model.
void scheduleUndo2(EditorView& view)
{
    later(view, 2.5, [](EditorView& v) {
        EditorModel& m = *v.model();
        // The stack pointer converts to bool here, so "manager=" tells only whether there is a
        // stack.
        DebugDiag::log("undo2: zoomLevel before = " + EditorSelfTests::number(m.autoZoomLevel()) +
                       ", manager=" + flag(m.externalUndoStack));
        m.setAutoZoomLevel(2.7);
    });
    later(view, 4.0, [](EditorView& v) {
        EditorModel& m = *v.model();
        QUndoStack* stack = m.externalUndoStack;
        DebugDiag::log("undo2: after change = " + EditorSelfTests::number(m.autoZoomLevel()) +
                       ", canUndo=" + flag(stack && stack->canUndo()) + ", manager=" + identity(stack));
        // Null when no window of the application is active; no action is then triggered and the
        // log reports false.
        QWidget* key = QApplication::activeWindow();
        DebugDiag::log("undo2: keyWindow=" +
                       (key ? QString::fromLatin1(key->metaObject()->className()) : QStringLiteral("nil")) + " '" +
                       (key ? key->windowTitle() : QString()) + "' delegate=nil");
        // The window's undo is the tab's stack, reached through the window's
        // Undo command.
        DebugDiag::log("undo2: window manager=" + identity(stack) + ", canUndo=" + flag(stack && stack->canUndo()));
        bool handled = false;
        if (key)
            for (QAction* action : key->findChildren<QAction*>())
                if (action->shortcut() == QKeySequence(QKeySequence::Undo) && action->isEnabled()) {
                    // Stopping after the first enabled match keeps one run from undoing twice.
                    action->trigger();
                    handled = true;
                    break;
                }
        DebugDiag::log("undo2: sendAction(undo:) = " + flag(handled));
    });
    later(view, 5.0, [](EditorView& v) {
        DebugDiag::log("undo2: after undo = " + EditorSelfTests::number(v.model()->autoZoomLevel()));
    });
}

// The same timing as scheduleUndo2(), but it calls the stack directly and so needs no active
// window. Without a stack the new padding stays and canRedo is logged as false.
void scheduleUndo(EditorView& view)
{
    later(view, 2.5, [](EditorView& v) {
        EditorModel& m = *v.model();
        DebugDiag::log("diag-undo: padding before = " + EditorSelfTests::number(m.paddingFraction()) +
                       ", manager=" + flag(m.externalUndoStack));
        m.setPaddingFraction(0.2);
    });
    later(view, 4.0, [](EditorView& v) {
        EditorModel& m = *v.model();
        QUndoStack* stack = m.externalUndoStack;
        DebugDiag::log("diag-undo: after change = " + EditorSelfTests::number(m.paddingFraction()) +
                       ", canUndo=" + flag(stack && stack->canUndo()));
        if (stack)
            stack->undo();
    });
    later(view, 5.0, [](EditorView& v) {
        EditorModel& m = *v.model();
        QUndoStack* stack = m.externalUndoStack;
        DebugDiag::log("diag-undo: after undo = " + EditorSelfTests::number(m.paddingFraction()) +
                       ", canRedo=" + flag(stack && stack->canRedo()));
    });
}

void cutScript(EditorView& v)
{
    EditorModel& m = *v.model();
    // Half of the duration at the moment the step runs: 5 for a recording of 10 seconds.
    m.splitClip(v.duration() * 0.5);
    v.state().cutMode = true;
    v.state().touch();
    QStringList entries;
    for (const Clip& clip : m.clips())
        entries << "\"" + EditorSelfTests::number(clip.start) + QChar(0x2013) + EditorSelfTests::number(clip.end) +
                       "\"";
    DebugDiag::log("cut: clips=[" + entries.join(", ") + "]");
}

void annotationScript(EditorView& v, bool select)
{
    EditorModel& m = *v.model();
    const double d = v.duration();
    auto list = m.annotations();
    list.push_back(annotation("Look here", 0, std::min(d, 6.0), 0.5, 0.35));
    // The limits fit the times to short recordings. For 10 seconds the three run 0–6, 2–5 and
    // 2.5–7; for 3 seconds they run 0–3, 1.5–3 and 2–3.
    list.push_back(annotation("And here", std::min(d * 0.5, 2.0), std::min(d, 5.0), 0.3, 0.6));
    list.push_back(annotation("Third", std::min(d * 0.5 + 0.5, 2.5), std::min(d, 7.0), 0.7, 0.6));
    m.setAnnotations(list);
    if (select) {
        // The id is read back from the stored list. Its first entry need not be one added here,
        // since the new ones are appended to what was there.
        v.state().selection.annotationID = m.annotations().front().id;
        v.state().touch();
    }
    seekAndHold(v, 1.0);
}

void cameraScript(EditorView& v)
{
    FrameComposer composer = v.model()->makeComposer(QSizeF(1920, 1080), v.videoSize());
    const FrameComposer::Geometry geometry = composer.geometry();
    QStringList lines;
    for (int i = 0; i <= 300; ++i) {
        // Multiplying the index avoids the error that repeated adding would build up. The 301
        // samples cover 0 to 15 s whatever the recording's length.
        const double t = i * 0.05;
        const FrameComposer::Camera camera = composer.camera(t, geometry);
        // The shift that brings the focus to the centre (960, 540) of the 1920 × 1080 output,
        // scaled by the zoom: a focus x of 1160 at zoom 2 gives -400.
        const double tx = (960 - camera.focus.x()) * camera.zoom;
        const double ty = (540 - camera.focus.y()) * camera.zoom;
        lines << QString::asprintf("%.2f z=%.3f tx=%.1f ty=%.1f", t, camera.zoom, tx, ty);
    }
    DebugDiag::log("CAMERA:\n" + lines.join('\n'));
}

} // namespace

QStringList EditorSelfTests::launchArguments()
{
    return testArguments() ? *testArguments() : QCoreApplication::arguments();
}

void EditorSelfTests::setArgumentsForTesting(std::optional<QStringList> arguments)
{
    testArguments() = std::move(arguments);
}

// Writes the shortest text that reads back as the same value, independent of the locale. Whole
// numbers get ".0", so 2 becomes "2.0" while 2.7 stays. Text with an exponent, such as "1e+20", is
// left alone, and the test for 'n' does the same for "nan" and "inf".
QString EditorSelfTests::number(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, static_cast<int>(result.ptr - buffer));
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'n'))
        text += QStringLiteral(".0");
    return text;
}

void EditorSelfTests::schedule(EditorView& view)
{
    const QStringList arguments = launchArguments();
    // Compares whole arguments, so "--diag-ann-sel" does not also count as "--diag-ann".
    const auto has = [&](const char* name) { return arguments.contains(QLatin1String(name)); };
    EditorModel& m = *view.model();

    if (has("--diag-undo2"))
        scheduleUndo2(view);
    if (has("--diag-cut"))
        later(view, 2.0, cutScript);
    // Comes from the settings, not the arguments; a missing, zero or negative value schedules no
    // seek.
    const double diagSeek = AppSettings::contains("diag-seek") ? AppSettings::doubleValue("diag-seek") : 0;
    if (diagSeek > 0)
        later(view, 2.0, [diagSeek](EditorView& v) { v.seek(diagSeek); });
    // Set at once, without a delay. The bezier and hold arguments have an effect only together
    // with this one.
    if (has("--diag-anim-fx")) {
        m.setEnterAnimation(CardAnimationType::Slide);
        m.setExitAnimation(CardAnimationType::Scale);
        if (has("--diag-anim-bezier"))
            m.setEnterEasing(CardEasing::Custom);
        if (has("--diag-anim-hold")) {
            m.setEnterHold(true);
            m.setExitHold(true);
        }
    }
    if (has("--diag-ann")) {
        // Looked up now and captured by value, because `has` refers to the local argument list,
        // which is gone when the step runs.
        const bool select = has("--diag-ann-sel");
        later(view, 1.0, [select](EditorView& v) { annotationScript(v, select); });
    }
    if (has("--diag-mask")) {
        later(view, 1.0, [](EditorView& v) {
            auto list = v.model()->masks();
            list.push_back(mask(0.3, 0.3, 0.25, 0.2, MaskMode::Highlight, 24, 0));
            list.push_back(mask(0.7, 0.65, 0.22, 0.18, MaskMode::Blur, 24, 0));
            v.model()->setMasks(list);
            seekAndHold(v, 1.0);
        });
        const bool select = has("--diag-mask-sel");
        // Copies the list when it runs, not when it is scheduled, so it adds to the masks it finds
        // then.
        later(view, 1.0, [select](EditorView& v) {
            auto list = v.model()->masks();
            list.push_back(mask(0.35, 0.3, 0.3, 0.2, MaskMode::Highlight, 24, 16));
            MaskRegion timed = mask(0.65, 0.7, 0.25, 0.15, MaskMode::Blur, 9999, 10);
            timed.start = 0;
            // Keeps the end within recordings shorter than 5 seconds.
            timed.end = std::min(v.duration(), 5.0);
            list.push_back(timed);
            v.model()->setMasks(list);
            seekAndHold(v, 1.0);
            if (select) {
                v.state().selection.maskID = v.model()->masks().front().id;
                v.state().touch();
            }
        });
    }
    if (has("--diag-dwell"))
        later(view, 1.0, [](EditorView& v) {
            Dwell dwell;
            // The duration is read when the step runs, a second after scheduling.
            dwell.time = v.duration() * 0.5;
            dwell.duration = 1.5;
            auto list = v.model()->dwells();
            list.push_back(dwell);
            v.model()->setDwells(list);
        });
    if (has("--diag-crop"))
        later(view, 2.0, [](EditorView& v) { v.openCrop(); });
    if (has("--diag-dot")) {
        m.setCursorStyle(CursorStyle::Dot);
        // The middle of the recording, or the trim start if that is later: with 10 seconds trimmed
        // to start at 8, the seek goes to 8, not 5.
        later(view, 1.5, [](EditorView& v) { v.seek(std::max(v.model()->trimStart(), v.duration() * 0.5)); });
    }
    if (has("--diag-camera"))
        later(view, 2.0, cameraScript);
    if (has("--diag-undo"))
        scheduleUndo(view);
    // The check for an empty list guards front() below.
    if (has("--diag-keys") && !m.keyPresses.empty()) {
        m.setShowKeystrokes(true);
        const double first = m.keyPresses.front().t;
        // Lands shortly after the first key press: one at 1.3 s gives a seek to 1.5 s.
        later(view, 1.5, [first](EditorView& v) { v.seek(first + 0.2); });
    }
}

} // namespace ostrel
