#pragma once
// An editor tab opened as the app opens it: a generated recording (a short
// test movie, with metadata when a test writes it) or a saved package, a
// real EditorView shown and made active, waited on until it has loaded.

#include "canvas/EditorView.h"
#include "common/BuildFolder.h"
#include "common/TempDir.h"
#include "editor/EditorModel.h"
#include "settingspanel/SettingsPanel.h"
#include "model/RecordingMetadata.h"
#include "platform/desktop/AppSettings.h"
#include "platform/desktop/DebugDiag.h"
#include "canvas/EditorSelfTests.h"
#include "storage/ProjectPackage.h"
#include "storage/ProjectSaver.h"
#include "storage/ScriptedSaveDialogs.h"
#include "timeline/TimelineCanvas.h"
#include "timeline/TimelineController.h"
#include "timeline/TimelineView.h"
#include "common/HangLimit.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QGraphicsOpacityEffect>
#include <QProcess>
#include <QTest>
#include <QUndoStack>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace ostrel::test {

inline QString makeMovie(const QString& folder, const QString& name, double seconds)
{
    const QString path = folder + "/" + name;
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                            QStringLiteral("testsrc2=size=320x180:rate=30:duration=%1").arg(seconds), "-c:v",
                            "libx264", "-pix_fmt", "yuv420p", "-f", "mov", path});
    if (!ffmpeg.waitForFinished(test::hangLimitMs()) || ffmpeg.exitCode() != 0)
        return {};
    return path;
}

inline void saveScreenshot(QWidget& widget, const QString& name)
{
    const QString folder = ostrel::test::screenshotPath(QStringLiteral(OSTREL_SCREENSHOT_FOLDER "/canvas"));
    QDir().mkpath(folder);
    widget.grab().save(folder + "/" + name + ".png");
}

// The tab as the screen shows it, with whatever sheet lies over it; on a
// platform without a screen to read, the tab alone.
inline void screenshotOnScreen(QWidget& view, const QString& name, QWidget* sheet = nullptr)
{
    const QString folder = ostrel::test::screenshotPath(QStringLiteral(OSTREL_SCREENSHOT_FOLDER "/canvas"));
    QDir().mkpath(folder);
    if (sheet) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet, test::hangLimitMs()));
        sheet->repaint();
    }
    view.repaint();
    QCoreApplication::processEvents();
    QImage image;
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        const QRect frame = view.frameGeometry();
        image = view.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
    }
    if (image.isNull())
        image = view.grab().toImage();
    EXPECT_TRUE(image.save(folder + "/" + name + ".png"));
}

// A point of the timeline's rows at a source time, in the rows' widget.
inline QPoint rowPoint(EditorView& view, TimelineRow row, double seconds, double y = 15)
{
    TimelineCanvas* rows = view.timeline()->canvas();
    const double x = view.timeline()->controller()->layout().pos(seconds, rows->rowWidth());
    return rows->toContent(row, {x, y}).toPoint();
}

class EditorViewFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProjectSaver::setDialogs(dialogs);
        movie = makeMovie(dir.path(), "rec.mov", 4);
        ASSERT_FALSE(movie.isEmpty());
    }
    void TearDown() override
    {
        EditorSelfTests::setArgumentsForTesting(std::nullopt);
        DebugDiag::setTestOverride(std::nullopt);
        AppSettings::remove("autoZoomDefault");
    }
    std::unique_ptr<EditorView> open(const Recording& recording, QUndoStack* undo = nullptr)
    {
        auto view = std::make_unique<EditorView>(recording, undo);
        view->resize(1280, 800);
        view->show();
        view->setActive(true);
        EXPECT_TRUE(QTest::qWaitFor([&] { return view->isLoaded(); }, test::hangLimitMs()));
        // The movie's size rebuilds the inspector's column late in the load;
        // the new column shows on the next turn of the event loop, and a
        // picture taken before it would show an empty panel.
        EXPECT_TRUE(QTest::qWaitFor([&] { return view->inspector()->columnContent()->isVisible(); },
            test::hangLimitMs()));
        expectNoLiveControlDimmed(*view);
        return view;
    }
    // The tab holds its controls while it loads: rows made live meanwhile
    // must not be left drawn dimmed once it lets go.
    static void expectNoLiveControlDimmed(EditorView& view)
    {
        for (QWidget* control : view.inspector()->findChildren<QWidget*>()) {
            if (qobject_cast<QGraphicsOpacityEffect*>(control->graphicsEffect())) {
                EXPECT_FALSE(control->isEnabled()) << control->metaObject()->className() << " is live but dimmed";
            }
        }
    }

    // A 1080p recording's metadata at `path`: four seconds of pointer
    // movement (stepping right each second, or standing still) with a left
    // click at each of `clicks`, as a screen recording made in the app has.
    static void writePointerMetadata(const QString& path, const std::vector<double>& clicks = {},
                                     bool stepping = true)
    {
        RecordingMetadata metadata;
        metadata.displayWidth = 1920;
        metadata.displayHeight = 1080;
        metadata.displayPointWidth = 1920;
        metadata.displayPointHeight = 1080;
        for (int i = 0; i <= 4 * 60; ++i)
            metadata.moves.push_back({i / 60.0, stepping ? 0.2 + 0.1 * (i / 60) : 0.5, stepping ? 0.3 : 0.5});
        for (const double t : clicks)
            metadata.clicks.push_back({t, 0.3, 0.3, "left"});
        EXPECT_TRUE(metadata.write(path));
    }

    // A saved package around the test movie: four seconds of pointer
    // movement and a stored project with these clips (and auto zoom, when given).
    QString storedPackage(const QString& name, const std::vector<std::pair<double, double>>& clipRanges,
                          std::optional<bool> autoZoom = std::nullopt)
    {
        const QString package = dir.path() + "/" + name;
        QDir().mkpath(package);
        EXPECT_TRUE(QFile::copy(movie, package + "/" + ProjectPackage::videoMember));
        RecordingMetadata metadata;
        metadata.displayWidth = 1920;
        metadata.displayHeight = 1080;
        metadata.displayPointWidth = 960;
        for (int i = 0; i <= 4 * 60; ++i)
            metadata.moves.push_back({i / 60.0, 0.2 + 0.1 * (i / 60), 0.3});
        EXPECT_TRUE(metadata.write(package + "/" + ProjectPackage::metadataMember));
        EditorModel stored;
        if (autoZoom)
            stored.setAutoZoomEnabled(*autoZoom);
        std::vector<Clip> clips;
        for (const auto& [start, end] : clipRanges) {
            Clip clip;
            clip.start = start;
            clip.end = end;
            clips.push_back(clip);
        }
        stored.setClips(clips);
        ProjectPackage::save(stored.captureProject(), package);
        return package;
    }

    TempDir dir;
    QString movie;
    std::shared_ptr<ScriptedSaveDialogs> dialogs = std::make_shared<ScriptedSaveDialogs>();
};


} // namespace ostrel::test
