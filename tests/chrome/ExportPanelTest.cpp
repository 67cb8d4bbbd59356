#include "ChromeTestSupport.h"
#include "chrome/ExportPanel.h"
#include "chrome/ExportRun.h"
#include "common/SmallFilesystem.h"
#include "common/TempDir.h"
#include "editor/EditorModel.h"
#include "platform/desktop/AppSettings.h"

#include "uikit/FButton.h"
#include "uikit/FSwitch.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QPointer>
#include <QTest>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <tuple>

namespace ostrel {
namespace {

using test::FakeExportBackend;
using test::FakeExportDelivery;

// Before any thread starts, so that every thread sees the small disks.
[[maybe_unused]] const bool ownMounts = test::SmallFilesystem::enterOwnMountNamespace();

class ExportPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::forgetStoredExportChoices();
        recording.moviePath = "/tmp/Take 1.mov";
        editor.setClips({Clip{QUuid::createUuid(), 0, 60, std::nullopt}});
        AudioTrack mic;
        mic.path = "/tmp/mic.m4a";
        editor.setAudioTracks({mic});
    }

    std::unique_ptr<ExportPanel> open()
    {
        auto panel = std::make_unique<ExportPanel>(recording, editor, run, QSizeF(1920, 1080));
        panel->show();
        return panel;
    }

    QAbstractButton* confirmationButton(ExportPanel& panel, const QString& text)
    {
        for (QAbstractButton* button : panel.cancelConfirmation()->buttons()) {
            if (button->text() == text)
                return button;
        }
        return nullptr;
    }

    Recording recording;
    EditorModel editor;
    FakeExportBackend backend;
    FakeExportDelivery delivery;
    ExportRun run{backend, delivery};
};

TEST_F(ExportPanelTest, TransparentBackgroundOpensOnMovAndExplainsTheFormats)
{
    AppSettings::setValue("exportContainer", "gif");
    AppSettings::setValue("exportFps", 15);
    editor.setBgType(BackgroundType::None);
    auto panel = open();
    EXPECT_EQ(panel->choices().container, ExportContainer::Mov);
    EXPECT_EQ(panel->choices().fps, 60);
    EXPECT_EQ(panel->alphaNote(), QString("Transparent background — preserved (ProRes 4444 with alpha)."));
    EXPECT_FALSE(panel->gifNote());

    panel->chooseContainer(ExportContainer::Gif);
    EXPECT_EQ(panel->choices().fps, 15);
    ASSERT_TRUE(panel->gifNote());
    EXPECT_TRUE(panel->gifNote()->contains("rendered opaque"));
    EXPECT_FALSE(panel->alphaNote());
    EXPECT_FALSE(panel->showsAudioToggle());

    panel->chooseContainer(ExportContainer::Mp4);
    ASSERT_TRUE(panel->alphaNote());
    EXPECT_TRUE(panel->alphaNote()->startsWith("MP4 can't keep the transparent background"));
    EXPECT_EQ(panel->choices().fps, 60);
}

TEST_F(ExportPanelTest, ReadOutsFollowTheChoices)
{
    auto panel = open();
    EXPECT_EQ(panel->outputSizeText(), "1920 × 1080 px");
    EXPECT_EQ(panel->estimateText(), "Estimated size: 188 MB");
    EXPECT_EQ(panel->primaryTitle(), "Export…");
    EXPECT_EQ(panel->secondaryTitle(), "Cancel");
    EXPECT_TRUE(panel->showsAudioToggle());
    EXPECT_FALSE(panel->progressText());
    EXPECT_FALSE(panel->errorText());
    test::saveChromeScreenshot(panel.get(), "export-sheet-idle");
    test::expectSheetEdge(panel.get(), Theme::panelSurface());

    panel->chooseResolution(720);
    EXPECT_EQ(panel->outputSizeText(), "1280 × 720 px");
    panel->chooseDestination(ExportDestination::Clipboard);
    EXPECT_EQ(panel->primaryTitle(), "Copy");
    panel->chooseContainer(ExportContainer::Gif);
    ASSERT_TRUE(panel->gifNote());
    EXPECT_TRUE(panel->gifNote()->contains("Pick a low frame rate"));

    // Every track muted: no audio row, whatever the format.
    panel->chooseContainer(ExportContainer::Mp4);
    AudioTrack muted = editor.audioTracks()[0];
    muted.muted = true;
    editor.setAudioTracks({muted});
    EXPECT_FALSE(panel->showsAudioToggle());

    // Closing with Cancel forgets the choices.
    panel->pressSecondary();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(ExportChoices::remembered(false), ExportChoices());
}

TEST_F(ExportPanelTest, ExportingShowsProgressAndAsksBeforeCancelling)
{
    AppSettings::setValue("exportDestination", "clipboard");
    auto panel = open();
    panel->pressPrimary();
    // Busy at once, while the audio is still being picked.
    EXPECT_FALSE(panel->primaryEnabled());
    EXPECT_EQ(panel->secondaryTitle(), "Cancel export");
    panel->pressPrimary();
    ASSERT_TRUE(test::waitUntil([&] { return backend.starts > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(backend.starts, 1);
    backend.setProgress(0.427);
    EXPECT_EQ(panel->progressText(), QString("42 %"));
    EXPECT_EQ(panel->secondaryTitle(), "Cancel export");
    test::saveChromeScreenshot(panel.get(), "export-sheet-exporting");

    panel->pressSecondary();
    ASSERT_TRUE(panel->cancelConfirmation());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->cancelConfirmation()->text(), "Cancel this export?");
    confirmationButton(*panel, "Keep exporting")->click();
    EXPECT_TRUE(test::waitUntil([&] { return !panel->cancelConfirmation(); }));
    EXPECT_TRUE(run.busy());
    EXPECT_EQ(backend.cancels, 0);

    panel->pressSecondary();
    ASSERT_TRUE(panel->cancelConfirmation());
    confirmationButton(*panel, "Cancel export")->click();
    EXPECT_EQ(backend.cancels, 1);
    ASSERT_TRUE(test::waitUntil([&] { return !run.busy(); }));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(panel->errorText());
    EXPECT_TRUE(panel->primaryEnabled());
    EXPECT_EQ(panel->secondaryTitle(), "Cancel");
}

TEST_F(ExportPanelTest, FailureStaysOpenWithTheMessageAndSuccessCloses)
{
    AppSettings::setValue("exportDestination", "clipboard");
    auto panel = open();
    panel->pressPrimary();
    ASSERT_TRUE(test::waitUntil([&] { return backend.exporting; }));
    backend.finish(false, QString("Couldn't write the movie: No space left on device"));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->errorText(), QString("Couldn't write the movie: No space left on device"));
    test::saveChromeScreenshot(panel.get(), "export-sheet-error");

    panel->pressPrimary();
    EXPECT_FALSE(panel->errorText());
    ASSERT_TRUE(test::waitUntil([&] { return backend.exporting; }));
    backend.finish(true);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(panel->result(), QDialog::Accepted);
}

// An export the disk clearly cannot hold (the sheet estimates a minute of
// 1080p at tens of megabytes) is refused before anything is written, in the
// sheet's error row: where the file goes, and in the temporary folder that
// a GIF and a copied export are written to first.
TEST_F(ExportPanelTest, AnExportThatCannotFitIsRefusedAtTheStart)
{
    test::TempDir roomy;
    test::SmallFilesystem small(1024 * 1024);
    // The sheet asks the disk how much room it has: a file-size limit does
    // not make a disk small.
    if (!small.isMounted())
        GTEST_SKIP() << "cannot mount a tmpfs here";
    const QByteArray temporary = qgetenv("TMPDIR");
    struct Case {
        const char* container;
        const char* destination;
        QString target;
        bool smallTemporary;
        QString disk; // as the message names it
    };
    const Case cases[]{
        {"mp4", "file", small.path() + "/clip.mp4", false, QString::fromUtf8("\u201C") + QFileInfo(small.path()).fileName() + QString::fromUtf8("\u201D")},
        {"gif", "file", roomy.file("clip.gif"), true, "the temporary folder"},
        {"mp4", "clipboard", {}, true, "the temporary folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.container) + " to " + c.destination);
        AppSettings::setValue("exportContainer", c.container);
        AppSettings::setValue("exportDestination", c.destination);
        if (!c.target.isEmpty())
            delivery.target = c.target;
        if (c.smallTemporary)
            qputenv("TMPDIR", small.path().toUtf8());
        auto panel = open();
        panel->pressPrimary();
        qputenv("TMPDIR", temporary);
        EXPECT_EQ(backend.starts, 0);
        EXPECT_FALSE(run.busy());
        ASSERT_TRUE(panel->errorText());
        EXPECT_TRUE(panel->errorText()->startsWith("Not enough free space: this export needs about "))
            << panel->errorText()->toStdString();
        EXPECT_TRUE(panel->errorText()->contains(", and the disk of " + c.disk + " has "))
            << panel->errorText()->toStdString();
        EXPECT_TRUE(panel->isVisible());
        if (c.destination == std::string("clipboard"))
            test::saveChromeScreenshot(panel.get(), "export-sheet-no-room");
        // The message was about those choices: the sheet opened again, or
        // another format chosen, starts without it.
        if (&c == &cases[0]) {
            panel->hide();
            panel->show();
        } else {
            panel->chooseContainer(c.container == std::string("gif") ? ExportContainer::Mov : ExportContainer::Gif);
        }
        EXPECT_FALSE(panel->errorText());
    }
    EXPECT_EQ(QDir(small.path()).entryList(QDir::Files), QStringList()) << "an export began to write";

    // With room, the same export starts.
    AppSettings::setValue("exportContainer", "gif");
    AppSettings::setValue("exportDestination", "file");
    delivery.target = roomy.file("clip.gif");
    auto panel = open();
    panel->pressPrimary();
    ASSERT_TRUE(test::waitUntil([&] { return backend.starts == 1; }));
    EXPECT_FALSE(panel->errorText());
    backend.finish(false);
}

// The sheet as the editor opens it: a window-modal sheet over the editor's
// window that deletes itself when closed, driven from the keyboard.
TEST_F(ExportPanelTest, KeyboardDrawsFocusReturnExportsAndEscapeAsksWhileExporting)
{
    AppSettings::setValue("exportDestination", "clipboard");
    QWidget window;
    window.resize(900, 600);
    window.show();
    QPointer<ExportPanel> panel = new ExportPanel(recording, editor, run, QSizeF(1920, 1080), &window);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->open();
    ASSERT_TRUE(test::waitUntil([&] { return panel->isVisible() && QApplication::focusWidget(); }));
    const auto key = [](int code) { QTest::keyClick(QApplication::focusWidget(), Qt::Key(code)); };

    // Tab moves the focus through the sheet; a focused button shows it.
    int buttonsSeen = 0;
    bool audioSwitchSeen = false;
    for (int press = 0; press < 12; ++press) {
        key(Qt::Key_Tab);
        // The audio switch is among the stops, and Space flips it.
        if (qobject_cast<FSwitch*>(QApplication::focusWidget()) && !audioSwitchSeen) {
            audioSwitchSeen = true;
            ASSERT_TRUE(panel->choices().includeAudio);
            key(Qt::Key_Space);
            EXPECT_FALSE(panel->choices().includeAudio);
        }
        if (auto* button = qobject_cast<FButton*>(QApplication::focusWidget())) {
            ++buttonsSeen;
            EXPECT_TRUE(button->showsFocusRing()) << button->text().toStdString();
            if (button->text() == "Copy")
                break;
        }
    }
    EXPECT_GE(buttonsSeen, 1);
    EXPECT_TRUE(audioSwitchSeen);
    ASSERT_TRUE(qobject_cast<FButton*>(QApplication::focusWidget()));
    ASSERT_EQ(qobject_cast<FButton*>(QApplication::focusWidget())->text(), "Copy");
    test::saveChromeScreenshot(panel, "export-sheet-keyboard-focus");

    // Return presses the primary button, wherever the focus is.
    key(Qt::Key_Backtab);
    key(Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return backend.exporting; }));
    ASSERT_TRUE(panel);

    // Escape in the middle of the export asks, as "Cancel export" does; the
    // sheet and the export stay.
    QTest::keyClick(panel, Qt::Key_Escape);
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    ASSERT_TRUE(panel->cancelConfirmation());
    EXPECT_EQ(panel->cancelConfirmation()->text(), "Cancel this export?");
    EXPECT_TRUE(run.busy());
    EXPECT_EQ(backend.cancels, 0);
    // Escape in the question keeps exporting.
    QTest::keyClick(panel->cancelConfirmation(), Qt::Key_Escape);
    EXPECT_TRUE(test::waitUntil([&] { return !panel->cancelConfirmation(); }));
    EXPECT_TRUE(run.busy());
    EXPECT_EQ(backend.cancels, 0);

    backend.finish(true);
    EXPECT_TRUE(test::waitUntil([&] { return !panel; }));
}

// A fresh account: no folder remembered and no videos folder yet. The save
// panel opens in the desktop's videos folder, made for it, and a name typed
// with another format's suffix is written with the chosen one.
TEST_F(ExportPanelTest, FirstFileExportMakesTheVideosFolderAndTheSuffixFollowsTheFormat)
{
    test::TempDir home;
    const QString videos = home.file("Films");
    QDir().mkpath(home.file("config"));
    QFile dirs(home.file("config/user-dirs.dirs"));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_VIDEOS_DIR=\"" + videos.toUtf8() + "\"\n");
    dirs.close();
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", home.file("config").toUtf8());
    ASSERT_EQ(QStandardPaths::writableLocation(QStandardPaths::MoviesLocation), videos);

    AppSettings::setValue("exportContainer", "mov");
    AppSettings::setValue("exportDestination", "file");
    delivery.target = videos + "/clip.mp4";
    auto panel = open();
    panel->pressPrimary();
    qputenv("XDG_CONFIG_HOME", config);
    EXPECT_EQ(delivery.askedFolder, videos);
    EXPECT_TRUE(QFileInfo(videos).isDir());
    ASSERT_TRUE(test::waitUntil([&] { return backend.starts == 1; }));
    EXPECT_EQ(backend.lastOutput, videos + "/clip.mov");
    backend.finish(false);

    const std::vector<std::tuple<QString, ExportContainer, QString>> names{
        {"/a/clip.MOV", ExportContainer::Mov, "/a/clip.MOV"},
        {"/a/clip.gif", ExportContainer::Mp4, "/a/clip.mp4"},
        {"/a/Release 2.0", ExportContainer::Gif, "/a/Release 2.0.gif"},
        {"/a/clip", ExportContainer::Mov, "/a/clip.mov"},
    };
    for (const auto& [typed, container, written] : names)
        EXPECT_EQ(ExportChoices::withSuffix(typed, container), written) << typed.toStdString();
}

} // namespace
} // namespace ostrel
