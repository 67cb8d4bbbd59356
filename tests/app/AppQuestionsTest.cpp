// The app's questions, reveals and tooltips on a desktop like a user's,
// with the real question boxes, typed and clicked through XTest: Escape
// answers Cancel on every question, a question gives the keyboard back to
// the window that had it, every question box shows its title whole and its
// texts in few lines, a reveal with nothing to show the file in says so, and
// a tooltip goes when its control loses the pointer or another window opens.

#include "app/AppDelegate.h"
#include "app/EditorTabsModel.h"
#include "app/EditorTabsRoot.h"
#include "app/EditorWindowController.h"
#include "app/QuitGuard.h"
#include "app/SettingsWindow.h"
#include "app/WidgetSaveDialogs.h"
#include "canvas/EditorModelProject.h"
#include "canvas/EditorView.h"
#include "chrome/EditorToolbar.h"
#include "chrome/ExportDelivery.h"
#include "chrome/ExportPanel.h"
#include "chrome/PresetRow.h"
#include "chrome/PresetsDropdown.h"
#include "chrome/ToolbarButton.h"
#include "editor/EditorModel.h"
#include "export/RunningExports.h"
#include "platform/desktop/AppNotifications.h"
#include "storage/PresetStore.h"
#include "storage/ProjectSaver.h"
#include "uikit/TooltipController.h"
#include "xdisplay/ScreenImage.h"
#include "xdisplay/XTestClient.h"

#include "AppFixture.h"
#include "common/HermeticDesktop.h"
#include "common/EventLoopWait.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

constexpr uint8_t keyQ = 24;

// The button of a box with that text.
QPushButton* buttonNamed(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == text)
            return qobject_cast<QPushButton*>(button);
    }
    return nullptr;
}

QPoint centreOnScreen(QWidget* widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

// Acts on the next question box as soon as it has the keyboard, from inside
// the box's own loop (a modal box holds the test until answered). The act
// is repeated while the box stays open, as a person presses a key again
// that a window manager handed to the box a moment late; a box still open
// after five acts is ended with its Cancel button, so that a box that
// ignores the act fails the test instead of hanging it.
class QuestionDriver {
public:
    explicit QuestionDriver(std::function<void(QMessageBox*)> act)
    {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this, act] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || !box->isActiveWindow() || !again_.hasExpired())
                return;
            if (box != acted_) {
                acted_ = box;
                acts_ = 0;
                message = box->text();
            }
            if (acts_ == 5) {
                ignored = true;
                if (QPushButton* cancel = buttonNamed(box, QStringLiteral("Cancel")))
                    cancel->click();
                else
                    box->reject();
                return;
            }
            ++acts_;
            act(box);
            again_.setRemainingTime(1000);
        });
        timer_.start();
    }

    QString message;      // the text of the box acted on
    bool ignored = false; // the box was still open after the acts

private:
    QTimer timer_;
    QPointer<QMessageBox> acted_;
    int acts_ = 0;
    QDeadlineTimer again_{0};
};

// An export worker as the exporter registers one: it counts as running
// until the test ends it.
struct FakeExport {
    FakeExport()
    {
        worker.start();
        RunningExports::add(&worker, token);
    }
    ~FakeExport()
    {
        worker.quit();
        worker.wait();
    }
    QThread worker;
    CancelToken token;
};

// The app's own question boxes; the save panel answers at once with the
// path a test chose (the panel is not what these tests are about).
struct ChosenPathDialogs : WidgetSaveDialogs {
    std::optional<QString> choosePackagePath(const QString&, const QString&) override { return chosen; }
    std::optional<QString> chosen;
};

struct AppQuestions : ::testing::Test, AppFixture {
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            GTEST_SKIP() << "needs the X display";
        ASSERT_TRUE(driver.ok());
        ProjectSaver::setDialogs(questions);
        QDir(PresetStore::presetsDirectory()).removeRecursively();
        delegate = std::make_unique<AppDelegate>(*services);
    }
    void TearDown() override
    {
        delegate.reset();
        QDir(PresetStore::presetsDirectory()).removeRecursively();
    }

    EditorWindowController& editor() { return services->editorWindow(); }
    // Opens a recording the app's way and waits for its tab, shown and active.
    EditorView* open(const Recording& recording)
    {
        editor().open(recording);
        editor().window()->resize(1280, 800);
        EditorView* view = nullptr;
        waitUntil([&] {
            for (const auto& tab : editor().tabsModel().tabs())
                if (tab.recording && tab.recording->id() == recording.id())
                    view = editor().root()->editorView(tab.id);
            return view && view->isLoaded() && editor().window()->isActiveWindow();
        });
        return view;
    }
    // Clicks the toolbar's Presets button until its popover shows (a click
    // the window manager took while it raised the window is lost).
    bool openPresets(EditorToolbar& toolbar)
    {
        for (QDeadlineTimer deadline(hangLimitMs()); !toolbar.presetsOpen() && !deadline.hasExpired();) {
            driver.click(centreOnScreen(toolbar.presetsButton()));
            driver.sync();
            waitUntil([&] { return toolbar.presetsOpen(); }, 2000);
        }
        return waitUntil([&] { return toolbar.presetsOpen() && toolbar.presetsDropdown()->isVisible(); });
    }
    void typeEscape()
    {
        driver.tap(xkey::Escape);
        driver.sync();
    }
    void typeCtrlQ()
    {
        driver.keyDown(xkey::ControlLeft);
        driver.tap(keyQ);
        driver.keyUp(xkey::ControlLeft);
        driver.sync();
    }

    // Save As of a recording onto a package that exists: the replace
    // question. True when it was cancelled and the package left alone.
    bool replaceCancelled(const QString& taken)
    {
        questions->chosen = taken;
        EditorModel model;
        EditorModelProject project(model);
        const bool saved = ProjectSaver::createViaPanel(project, unsavedRecording("Replacing"), model.captureProject());
        return !saved && QFileInfo(taken).isDir() && QDir(taken).isEmpty();
    }

    XTestClient driver;
    std::shared_ptr<ChosenPathDialogs> questions = std::make_shared<ChosenPathDialogs>();
    std::unique_ptr<AppDelegate> delegate;
};

// Every question the app asks, asked its way; each is answered with Escape
// and must come back as Cancel, leaving everything as it was.
TEST_F(AppQuestions, EscapeAnswersCancelOnEveryQuestion)
{
    const QString taken = dir.file("Taken.ostrel");
    ASSERT_TRUE(QDir().mkpath(taken));
    struct Case {
        const char* question;
        std::function<bool()> askedAndCancelled;
    };
    const std::vector<Case> cases = {
        {"Do you want to save the changes", [] { return ProjectSaver::askSaveChoice("Demo") == SaveChoice::Cancel; }},
        {"Do you want to save the recording",
         [] { return ProjectSaver::askUnsavedChoice("Demo") == SaveChoice::Cancel; }},
        {"A project named", [&] { return replaceCancelled(taken); }},
        {"A recording is in progress",
         [&] {
             flow->recording = true;
             const bool quit = QuitGuard(*services).mayQuit();
             flow->recording = false;
             return !quit && flow->discarded == 0;
         }},
        {"An export is in progress",
         [&] {
             FakeExport running;
             return !QuitGuard(*services).mayQuit() && !running.token.isCancelled();
         }},
    };
    for (const Case& c : cases) {
        QuestionDriver answer([this](QMessageBox*) { typeEscape(); });
        EXPECT_TRUE(c.askedAndCancelled()) << c.question;
        EXPECT_TRUE(answer.message.startsWith(QString::fromUtf8(c.question))) << answer.message.toStdString();
        EXPECT_FALSE(answer.ignored) << c.question << ": Escape left the question open";
    }
}

// The quit question over a running export is cancelled with the mouse: the
// keyboard goes back to the export sheet, where Escape then closes it.
TEST_F(AppQuestions, AfterAQuestionTheKeyboardGoesBackToTheSheetThatHadIt)
{
    EditorView* view = open(unsavedRecording("Sheet", true));
    ASSERT_NE(view, nullptr);
    view->openExport();
    QPointer<ExportPanel> sheet = view->exportSheet();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitUntil([&] { return sheet->isActiveWindow(); })) << "the sheet has the keyboard";

    FakeExport running;
    bool asked = false;
    QuestionDriver answer([&](QMessageBox* box) {
        asked = true;
        QPushButton* cancel = buttonNamed(box, QStringLiteral("Cancel"));
        ASSERT_NE(cancel, nullptr);
        driver.click(centreOnScreen(cancel));
        driver.sync();
    });
    typeCtrlQ();
    ASSERT_TRUE(waitUntil([&] { return asked && !qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); }));
    EXPECT_FALSE(answer.ignored);
    EXPECT_TRUE(answer.message.startsWith("An export is in progress")) << answer.message.toStdString();
    EXPECT_TRUE(waitUntil([&] { return sheet && sheet->isActiveWindow(); }))
        << "the keyboard is in " << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "nothing");

    // The keys work there: Escape closes the sheet, whose own run is idle.
    typeEscape();
    EXPECT_TRUE(waitUntil([&] { return !sheet || !sheet->isVisible(); })) << "Escape reached the sheet";
}

// A title bar shows the title beside its buttons: the box is at least the
// title's width in a bold title font plus room for three buttons; the texts
// read in at most two lines each.
void expectRoomy(QMessageBox* box, const char* which)
{
    QFont titleFont = box->font();
    titleFont.setBold(true);
    const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(box->windowTitle());
    EXPECT_GE(box->width(), titleWidth + 96) << which << ": the title \"" << box->windowTitle().toStdString()
                                             << "\" needs " << titleWidth << " px, the box is " << box->width();
    for (const char* name : {"qt_msgbox_label", "qt_msgbox_informativelabel"}) {
        auto* label = box->findChild<QLabel*>(QString::fromLatin1(name));
        if (!label || label->text().isEmpty())
            continue;
        // The lines the text takes at the width the label has.
        const QFontMetrics metrics(label->font());
        const int height =
            metrics.boundingRect(QRect(0, 0, label->contentsRect().width(), 10000), Qt::TextWordWrap, label->text())
                .height();
        const int lines = height / metrics.lineSpacing();
        EXPECT_LE(lines, 2) << which << ": \"" << label->text().toStdString() << "\" takes " << lines
                            << " lines at " << label->contentsRect().width() << " px";
    }
}

// Saves the box as the desktop shows it, its title bar included.
void saveOnScreen(XTestClient& screen, QWidget* box, const QString& name)
{
    const QImage image = screenImage(screen);
    if (image.isNull())
        return;
    const QRect area = box->frameGeometry().adjusted(-12, -12, 12, 12).intersected(image.rect());
    QDir().mkpath(QStringLiteral(OSTREL_SCREENSHOT_DIR));
    image.copy(area).save(QStringLiteral(OSTREL_SCREENSHOT_DIR "/%1.png").arg(name));
}

TEST_F(AppQuestions, EveryQuestionBoxShowsItsTitleWholeAndItsTextsInFewLines)
{
    EditorView* view = open(unsavedRecording("Boxes", true));
    ASSERT_NE(view, nullptr);

    // The remove-preset question, from the presets menu's own item.
    const std::optional<Preset> preset =
        view->presets().save(QStringLiteral("Calm evening style"), view->model()->captureSettings());
    ASSERT_TRUE(preset);
    EditorToolbar& toolbar = *view->toolbar();
    ASSERT_TRUE(openPresets(toolbar));
    PresetsDropdown* menu = toolbar.presetsDropdown();
    for (QAction* action : menu->actionItems(preset->id)->actions())
        if (action->text() == QStringLiteral("Remove…"))
            action->trigger();
    QPointer<QMessageBox> remove = menu->removeConfirmation();
    ASSERT_TRUE(remove);
    ASSERT_TRUE(waitUntil([&] { return remove->isActiveWindow(); }));
    EXPECT_EQ(remove->windowTitle(), "Remove Calm evening style?");
    expectRoomy(remove, "remove preset");
    runEventsFor(300); // the window manager draws its frame
    saveOnScreen(driver, remove, QStringLiteral("question-remove-preset"));
    typeEscape();
    ASSERT_TRUE(waitUntil([&] { return !remove; }));
    EXPECT_EQ(view->presets().presets().size(), 1u) << "Escape keeps the preset";

    // The questions asked through the save flows and the quit.
    const QString taken = dir.file("A project with a rather long name.ostrel");
    ASSERT_TRUE(QDir().mkpath(taken));
    FakeExport running;
    const std::vector<std::pair<const char*, std::function<void()>>> asked = {
        {"save changes", [] { ProjectSaver::askSaveChoice("Boxes"); }},
        {"unsaved recording", [] { ProjectSaver::askUnsavedChoice("Boxes"); }},
        {"replace", [&] { replaceCancelled(taken); }},
        {"export in progress", [&] { QuitGuard(*services).mayQuit(); }},
    };
    for (const auto& [which, ask] : asked) {
        QuestionDriver answer([&](QMessageBox* box) {
            expectRoomy(box, which);
            box->reject();
        });
        ask();
        EXPECT_FALSE(answer.message.isEmpty()) << which << " was asked";
    }
}

// "Show in Files" with neither a file manager on the session bus nor the
// desktop's opener: a toast says so, from the presets menu and after an
// export alike.
TEST_F(AppQuestions, ShowInFilesWithNothingToShowItSaysSo)
{
    EditorView* view = open(unsavedRecording("Reveal", true));
    ASSERT_NE(view, nullptr);
    const std::optional<Preset> preset =
        view->presets().save(QStringLiteral("Bright"), view->model()->captureSettings());
    ASSERT_TRUE(preset);

    // No session bus and an empty search path: no file manager, no xdg-open.
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir.file("no-bus").toUtf8());
    NoDesktopPrograms noOpener;
    QSignalSpy toasts(&AppNotifications::instance(), &AppNotifications::ostrelToast);
    auto toastSaid = [&](const QString& message) {
        return waitUntil([&] {
            for (const QList<QVariant>& toast : toasts)
                if (toast.at(0).toMap().value(QStringLiteral("message")).toString() == message)
                    return true;
            return false;
        });
    };

    EditorToolbar& toolbar = *view->toolbar();
    ASSERT_TRUE(openPresets(toolbar));
    PresetRow* row = toolbar.presetsDropdown()->row(preset->id);
    ASSERT_TRUE(waitUntil([&] { return row->isVisible(); }));
    driver.click(centreOnScreen(row), 3);
    driver.sync();
    QMenu* actions = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        actions = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return actions && actions->isVisible();
    })) << "the row's menu opens";
    QAction* showInFiles = nullptr;
    for (QAction* action : actions->actions())
        if (action->text() == QStringLiteral("Show in Files"))
            showInFiles = action;
    ASSERT_NE(showInFiles, nullptr);
    driver.click(actions->mapToGlobal(actions->actionGeometry(showInFiles).center()));
    driver.sync();
    EXPECT_TRUE(toastSaid("No file manager to show the preset in"));
    // The popover closes as a person closes it, before its window goes.
    typeEscape();
    EXPECT_TRUE(waitUntil([&] { return !toolbar.presetsOpen(); }));

    DesktopExportDelivery().reveal(dir.file("Reveal export.mp4"));
    EXPECT_TRUE(toastSaid("No file manager to show the export in"));

    if (bus.isEmpty())
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    else
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
}

// The toolbar's "Annotation" tooltip goes when the pointer leaves its
// button, and when another window opens while the pointer rests on it.
TEST_F(AppQuestions, ATooltipGoesWhenThePointerLeavesAndWhenAnotherWindowOpens)
{
    EditorView* view = open(unsavedRecording("Tips", true));
    ASSERT_NE(view, nullptr);
    TooltipController& tips = TooltipController::instance();
    ToolbarButton* annotate = view->toolbar()->annotateButton();
    // Onto the button from beside it, so that the pointer enters it. The
    // window manager may still move the new window (its frame goes round it
    // after it showed), so the button is looked up for each move. A window
    // manager that is slow to settle the new window's focus may take the
    // waiting tooltip back, as a person's hand would meet it: move again.
    auto hover = [&] {
        // A round's wait is a retry's interval; the moves go on until the
        // hang limit.
        for (QDeadlineTimer deadline(hangLimitMs()); !deadline.hasExpired();) {
            const QPoint on = centreOnScreen(annotate);
            driver.moveTo(on + QPoint(0, 240));
            driver.moveTo(on);
            driver.sync();
            if (waitUntil([&] { return tips.shownText() == QStringLiteral("Annotation"); }, 10000))
                return true;
        }
        return false;
    };

    ASSERT_TRUE(hover()) << "the tooltip shows; shown: \"" << tips.shownText().toStdString() << "\", the window "
                         << (annotate->window()->isActiveWindow() ? "active" : "inactive");
    driver.moveTo(centreOnScreen(annotate) + QPoint(0, 240));
    driver.sync();
    EXPECT_TRUE(waitUntil([&] { return !tips.isShown(); })) << "gone once the pointer left the button";

    ASSERT_TRUE(hover()) << "the tooltip shows again";
    SettingsWindow::show(SettingsView::Category::General);
    ASSERT_TRUE(waitUntil([] { return SettingsWindow::window() && SettingsWindow::window()->isVisible(); }));
    EXPECT_TRUE(waitUntil([&] { return !tips.isShown(); })) << "gone once another window opened";
    SettingsWindow::window()->close();
}

} // namespace
} // namespace ostrel::test
