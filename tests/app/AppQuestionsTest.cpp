// The app's questions, reveals and tooltips on a desktop like a user's,
// with the real question boxes, typed and clicked through XTest: Escape
// answers Cancel on every question, a question gives the keyboard back to
// the window that had it, every question box shows its title whole and its
// texts in few lines, a reveal with nothing to show the file in says so, and
// a tooltip goes when its control loses the pointer or another window opens.

#include "app/AboutWindow.h"
#include "app/AccentCapsuleStyle.h"
#include "app/AppDelegate.h"
#include "app/EditorTabsModel.h"
#include "app/EditorTabsRoot.h"
#include "app/EditorWindowController.h"
#include "app/LauncherWindowController.h"
#include "app/PermissionsList.h"
#include "app/PicturelessRecordings.h"
#include "app/PermissionsWindow.h"
#include "app/QuitGuard.h"
#include "app/SettingsWindow.h"
#include "app/TabItem.h"
#include "app/TabPreviewCard.h"
#include "app/TabPreviewController.h"
#include "app/TabStrip.h"
#include "app/ShellColors.h"
#include "app/WidgetSaveDialogs.h"
#include "canvas/EditorModelProject.h"
#include "canvas/EditorView.h"
#include "chrome/EditorToolbar.h"
#include "chrome/ExportDelivery.h"
#include "chrome/ExportPanel.h"
#include "chrome/PresetRow.h"
#include "chrome/PresetsDropdown.h"
#include "chrome/ToolbarButton.h"
#include "common/BuildFolder.h"
#include "editor/EditorModel.h"
#include "export/RunningExports.h"
#include "platform/desktop/AppNotifications.h"
#include "platform/desktop/AppSettings.h"
#include "storage/PresetStore.h"
#include "storage/ProjectSaver.h"
#include "storage/RecordingStore.h"
#include "uikit/AnimationClock.h"
#include "uikit/FButton.h"
#include "uikit/FHover.h"
#include "uikit/QuestionBox.h"
#include "uikit/ToastHost.h"
#include "uikit/TooltipController.h"
#include "xdisplay/ScreenImage.h"
#include "xdisplay/ClickUntil.h"
#include "xdisplay/XTestClient.h"

#include "AppFixture.h"
#include "common/DamagedMedia.h"
#include "common/HermeticDesktop.h"
#include "common/EventLoopWait.h"

#include <QScreen>
#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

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
                ++boxes;
                message = box->text();
                ours = qobject_cast<QuestionBox*>(box) != nullptr;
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
    int boxes = 0;        // the boxes acted on
    bool ours = false;    // the last one was one of the app's question boxes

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
    EditorView* open(const Recording& recording) { return openTab(recording, QSize(1280, 800)); }
    // Clicks the toolbar's Presets button until its popover shows (a click
    // the window manager took while it raised the window is lost).
    bool openPresets(EditorToolbar& toolbar)
    {
        clickUntil(driver, [&] { return centreOnScreen(toolbar.presetsButton()); },
                   [&] { return toolbar.presetsOpen(); });
        return waitUntil([&] { return toolbar.presetsOpen() && toolbar.presetsDropdown()->isVisible(); });
    }
    void typeEscape()
    {
        driver.tap(xkey::Escape);
        driver.sync();
    }
    // Types Escape into window() once the display has given it the keys,
    // and again while it still has them, until done(): a key typed while the
    // window manager hands the keyboard round is lost. A window the keys
    // never reach fails the wait.
    bool escapeInto(const std::function<QWidget*()>& window, const std::function<bool()>& done)
    {
        return waitUntil([&] {
            QWidget* shown = window();
            if (shown && shown->isActiveWindow() && driver.focused() == static_cast<xcb_window_t>(shown->winId())) {
                typeEscape();
                waitUntil(done, 2000);
            }
            return done();
        });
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
    EXPECT_TRUE(escapeInto([&] { return sheet.data(); }, [&] { return !sheet || !sheet->isVisible(); }))
        << "Escape reached the sheet";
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
        // A text narrower than the wrap width keeps each line whole: no
        // last word alone on a line of its own.
        int widest = 0;
        for (const QString& line : label->text().split('\n'))
            widest = std::max(widest, metrics.horizontalAdvance(line));
        if (label->wordWrap() && widest <= QuestionBox::kTextWidth) {
            EXPECT_EQ(label->heightForWidth(label->width()), label->heightForWidth(100000))
                << which << ": \"" << label->text().toStdString() << "\" breaks a line that fits, at "
                << label->width() << " px";
        }
    }
}

// Saves the box as the desktop shows it, its title bar included.
void saveOnScreen(XTestClient& screen, QWidget* box, const QString& name)
{
    const QImage image = screenImage(screen);
    if (image.isNull())
        return;
    const QRect area = box->frameGeometry().adjusted(-12, -12, 12, 12).intersected(image.rect());
    QDir().mkpath(ostrel::test::screenshotPath(QStringLiteral(OSTREL_SCREENSHOT_FOLDER)));
    image.copy(area).save(ostrel::test::screenshotPath(QStringLiteral(OSTREL_SCREENSHOT_FOLDER "/%1.png")).arg(name));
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
    ASSERT_TRUE(escapeInto([&] { return remove.data(); }, [&] { return !remove; }));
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
            saveOnScreen(driver, box, QStringLiteral("question-%1").arg(QString::fromLatin1(which).replace(' ', '-')));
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
    EXPECT_TRUE(toastSaid(QString::fromUtf8("Exported Reveal export.mp4 \u2014 no file manager to show it in")));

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

// The close button's tooltip and the tab's hover card both belong under the
// tab: with the pointer resting on the close button both show, and the
// tooltip's bubble lies clear of the card, as the screen shows them.
TEST_F(AppQuestions, TheCloseTabTooltipLeavesTheTabsCardVisible)
{
    ASSERT_TRUE(open(project("First", true)));
    ASSERT_TRUE(open(project("Second", true)));
    TabStrip* strip = editor().root()->strip();
    ASSERT_TRUE(waitUntil([&] { return strip->isVisible() && strip->items().size() == 2; }));
    TooltipController& tips = TooltipController::instance();
    TabPreviewController& cards = TabPreviewController::shared();
    // Onto the first tab from below the strip, then onto its close button,
    // as a hand moves; again while a window manager still settles the
    // window (the strip's items are looked up for each try).
    auto hover = [&] {
        for (QDeadlineTimer deadline(hangLimitMs()); !deadline.hasExpired();) {
            TabItem* tab = strip->items().value(0);
            if (!tab)
                return false;
            driver.moveTo(centreOnScreen(tab) + QPoint(0, 200));
            driver.moveTo(centreOnScreen(tab));
            driver.moveTo(centreOnScreen(tab->closeButton()));
            driver.sync();
            if (waitUntil([&] { return tips.shownText() == QStringLiteral("Close tab") && cards.isShown(); }, 10000))
                return true;
        }
        return false;
    };
    ASSERT_TRUE(hover()) << "shown: \"" << tips.shownText().toStdString() << "\", card "
                         << (cards.isShown() ? "shown" : "hidden");
    const QRect card = cards.panel()->frameGeometry();
    const QRect bubble = tips.panel()->frameGeometry().adjusted(6, 6, -6, -6);
    EXPECT_FALSE(bubble.intersects(card)) << "the tooltip at " << bubble.x() << "," << bubble.y() << " "
                                          << bubble.width() << "x" << bubble.height() << " covers the card at "
                                          << card.x() << "," << card.y();
    // On screen, the card's still shows whole: at the top of the still,
    // under the close button, where a tooltip hung below it would lie, the
    // screen shows what the card draws.
    auto* shownCard = cards.panel()->findChild<TabPreviewCard*>();
    ASSERT_TRUE(shownCard);
    ASSERT_TRUE(waitUntil([&] { return !shownCard->thumbnail().isNull(); }));
    const QPoint close = centreOnScreen(strip->items()[0]->closeButton());
    const QPoint inStill(std::clamp(close.x(), card.left() + 24, card.right() - 24), card.top() + 18);
    const int width = driver.screenSize().width();
    const std::vector<uint32_t> shown = driver.settledScreen([&](const std::vector<uint32_t>&) {
        return tips.isShown() && cards.isShown();
    });
    ASSERT_EQ(shown.size(), size_t(width) * size_t(driver.screenSize().height()));
    const QColor onScreen = QColor::fromRgb(shown[size_t(inStill.y()) * size_t(width) + size_t(inStill.x())]);
    const QColor drawn = cards.panel()->grab().toImage().pixelColor(inStill - card.topLeft());
    EXPECT_NEAR(onScreen.red(), drawn.red(), 12) << "at " << inStill.x() << "," << inStill.y();
    EXPECT_NEAR(onScreen.green(), drawn.green(), 12) << "at " << inStill.x() << "," << inStill.y();
    EXPECT_NEAR(onScreen.blue(), drawn.blue(), 12) << "at " << inStill.x() << "," << inStill.y();
    QDir().mkpath(ostrel::test::screenshotPath(QStringLiteral(OSTREL_SCREENSHOT_FOLDER)));
    screenImage(driver)
        .copy(card.united(tips.panel()->frameGeometry()).adjusted(-60, -60, 60, 20))
        .save(ostrel::test::screenshotPath(QStringLiteral(OSTREL_SCREENSHOT_FOLDER "/close-tab-tooltip-and-card.png")));
}

// About opens centred on the screen as a framed window (not its inside,
// which would leave it low by the title bar); Settings opens inside the
// screen with its frame, and Escape closes it.
TEST_F(AppQuestions, SettingsAndAboutOpenCentredWithTheirFramesAndEscapeClosesSettings)
{
    EditorView* view = open(project("Centred", true));
    ASSERT_TRUE(view);
    QWidget* editorWindow = view->window();
    ASSERT_TRUE(waitUntil([&] { return editorWindow->isActiveWindow(); }));
    SettingsWindow::show(SettingsView::Category::General);
    QWidget* settings = SettingsWindow::window();
    ASSERT_TRUE(settings);
    ASSERT_TRUE(waitUntil([&] { return settings->isActiveWindow() && settings->frameGeometry() != settings->geometry(); }));
    EXPECT_TRUE(settings->screen()->geometry().contains(settings->frameGeometry()));
    EXPECT_TRUE(escapeInto([&] { return settings; }, [&] { return !settings->isVisible(); }))
        << "Escape left Settings open";

    AboutWindow::show();
    QWidget* about = AboutWindow::window();
    ASSERT_TRUE(about);
    ASSERT_TRUE(waitUntil([&] { return about->isVisible() && about->frameGeometry() != about->geometry(); }));
    const QRect area = about->screen()->availableGeometry();
    EXPECT_NEAR(about->frameGeometry().center().x(), area.center().x(), 1);
    EXPECT_NEAR(about->frameGeometry().center().y(), area.center().y(), 1);
    about->close();
}

// An export through the sheet where neither a file manager nor the
// desktop's opener can show the file: the last word on screen still says
// that it was exported. Exporting again onto that file asks in the app's
// own question box, and its Cancel goes back to the panel and writes
// nothing.
TEST_F(AppQuestions, AnExportNothingCanShowStillSaysItWasExportedAndReplacingAsks)
{
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.ok()) << "dbus-daemon did not start";
    EditorView* view = open(unsavedRecording("Shown", true));
    ASSERT_NE(view, nullptr);
    // No desktop opener either, from here to the end of the test.
    NoDesktopPrograms noOpeners;
    const QString target = dir.file("Shown export.mp4");
    QSignalSpy toasts(&AppNotifications::instance(), &AppNotifications::ostrelToast);
    auto toastText = [&](int index) { return toasts.at(index).at(0).toMap().value(QStringLiteral("message")).toString(); };
    auto typeCtrlE = [&] {
        driver.keyDown(xkey::ControlLeft);
        driver.tap(xkey::E);
        driver.keyUp(xkey::ControlLeft);
        driver.sync();
    };
    // Ctrl+E once the window has the keys, and again while the sheet does
    // not have them, as a person presses it again: a key typed while the
    // window manager hands the keyboard round is lost, and Ctrl+E brings an
    // open sheet forward.
    auto openSheet = [&]() -> ExportPanel* {
        auto sheetHasKeys = [&] { return view->exportSheet() && view->exportSheet()->isActiveWindow(); };
        const bool opened = waitUntil([&] {
            QWidget* window = view->window();
            if (!sheetHasKeys() && window->isActiveWindow()
                && driver.focused() == static_cast<xcb_window_t>(window->winId())) {
                typeCtrlE();
                waitUntil(sheetHasKeys, 2000);
            }
            return sheetHasKeys();
        });
        return opened ? view->exportSheet() : nullptr;
    };
    // The panel is not what this is about: it takes the target at once.
    auto chooseTarget = [&](QFileDialog* panel) {
        panel->setDirectory(dir.path());
        if (auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            name->setText(QFileInfo(target).fileName());
        static_cast<QDialog*>(panel)->accept(); // as its Save button does
    };

    ASSERT_NE(openSheet(), nullptr);
    {
        PanelDriver panel(chooseTarget);
        driver.tap(xkey::Return); // the sheet's Export
        driver.sync();
        ASSERT_TRUE(waitUntil([&] {
            for (int i = 0; i < toasts.size(); ++i)
                if (toastText(i).contains(QStringLiteral("file manager"), Qt::CaseInsensitive))
                    return true;
            return false;
        })) << "the reveal was tried";
    }
    ASSERT_TRUE(QFileInfo::exists(target));
    const QString said = QString::fromUtf8("Exported Shown export.mp4 \u2014 no file manager to show it in");
    EXPECT_EQ(toastText(toasts.size() - 1).toStdString(), said.toStdString())
        << "the last toast must keep the export's success in view";
    ToastHost* host = view->findChild<ToastHost*>();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->message().value_or(QString()).toStdString(), said.toStdString());
    ASSERT_TRUE(waitUntil([&] { return host->presence() >= 1.0; }));
    AppFixture::screenshot(host->window(), QStringLiteral("export-toast-without-file-manager"));

    const QDateTime written = QFileInfo(target).lastModified();
    const qint64 exportsBefore = toasts.size();
    ExportPanel* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    std::optional<PanelDriver> panelAgain;
    bool panelCameBack = false;
    QString nameKept;
    {
        PanelDriver panel(chooseTarget);
        QuestionDriver replace([&](QMessageBox*) {
            if (!panelAgain)
                panelAgain.emplace([&](QFileDialog* again) {
                    panelCameBack = true;
                    if (auto* name = again->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                        nameKept = name->text();
                    again->reject();
                });
            typeEscape();
        });
        driver.tap(xkey::Return);
        driver.sync();
        // The sheet is modal to its tab only: what comes back to it is the
        // keyboard, not the application's modality.
        ASSERT_TRUE(waitUntil([&] { return panelCameBack && sheet->isVisible() && QApplication::activeWindow() == sheet; }));
        EXPECT_TRUE(replace.ours) << "the replace question is the app's own question box";
        EXPECT_EQ(replace.message.toStdString(), "\u201CShown export.mp4\u201D already exists. Do you want to replace it?");
        EXPECT_FALSE(replace.ignored);
    }
    EXPECT_EQ(nameKept.toStdString(), "Shown export.mp4") << "Cancel goes back to the panel with the name";
    EXPECT_EQ(QFileInfo(target).lastModified(), written) << "nothing was written over the file";
    EXPECT_EQ(toasts.size(), exportsBefore) << "no export ran";
    // As the panel goes, the window manager may hand the keys round before
    // they come back to the sheet.
    EXPECT_TRUE(escapeInto([&] { return static_cast<QWidget*>(view->exportSheet()); },
                           [&] { return !view->exportSheet() || !view->exportSheet()->isVisible(); }));
}

// A click on the editor window while its export sheet is open leaves the
// keyboard with the sheet, so the app's keys go on working: Ctrl+Q asks
// about the running export.
TEST_F(AppQuestions, AClickOnTheWindowUnderASheetLeavesTheKeysWithTheSheet)
{
    EditorView* view = open(unsavedRecording("Blocked", true));
    ASSERT_NE(view, nullptr);
    QMainWindow* window = editor().window();
    view->openExport();
    QPointer<ExportPanel> sheet = view->exportSheet();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitUntil([&] { return sheet->isActiveWindow(); })) << "the sheet has the keyboard";

    bool editorFocused = false;
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, sheet, [&](QWindow* focus) {
        if (focus == window->windowHandle())
            editorFocused = true;
    });
    const QPoint besideTheSheet = window->mapToGlobal(QPoint(60, window->height() - 40));
    ASSERT_FALSE(sheet->frameGeometry().contains(besideTheSheet));
    driver.click(besideTheSheet);
    driver.sync();
    // The window manager hands the keyboard to the clicked window first.
    ASSERT_TRUE(waitUntil([&] { return editorFocused; }));
    EXPECT_TRUE(waitUntil([&] {
        return sheet->isActiveWindow() && driver.focused() == static_cast<xcb_window_t>(sheet->winId());
    })) << "the keyboard is in "
        << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "nothing");

    FakeExport running;
    bool asked = false;
    QuestionDriver answer([&](QMessageBox*) {
        asked = true;
        typeEscape();
    });
    typeCtrlQ();
    EXPECT_TRUE(waitUntil([&] { return asked && !qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); }))
        << "Ctrl+Q did nothing";
    EXPECT_TRUE(answer.message.startsWith("An export is in progress")) << answer.message.toStdString();
    // The closed question hands the keyboard back to the sheet; Escape there
    // closes it once the display has given it the keys.
    ASSERT_TRUE(waitUntil([&] {
        return !sheet || (sheet->isActiveWindow() && driver.focused() == static_cast<xcb_window_t>(sheet->winId()));
    })) << "the keyboard is back on the sheet after the question";
    typeEscape();
    EXPECT_TRUE(waitUntil([&] { return !sheet || !sheet->isVisible(); }));
}

// Escape on the start-up question about a recording without pictures keeps
// it, as the question says, so the next start does not ask again.
TEST_F(AppQuestions, EscapeKeepsARecordingWithoutPicturesAndTheNextStartDoesNotAsk)
{
    const QString whole = dir.file("Whole.mov");
    ASSERT_TRUE(makeMovie(whole));
    const QString killed = RecordingStore::unsavedDirectory() + QStringLiteral("/Killed.mov");
    killedBeforeItsFirstFragment(whole, killed);
    AppSettings::remove(QString::fromLatin1(PicturelessRecordings::keptKey));

    QuestionDriver answer([this](QMessageBox*) { typeEscape(); });
    for (int launch = 0; launch < 2; ++launch) {
        if (launch > 0)
            delegate = std::make_unique<AppDelegate>(*services);
        delegate->launch({});
        ASSERT_TRUE(waitUntil([&] {
            return services->launcher().window() && services->launcher().window()->isVisible()
                && !QApplication::activeModalWidget();
        }));
        services->launcher().window()->hide();
    }
    EXPECT_EQ(answer.boxes, 1) << "asked again at the next start";
    EXPECT_TRUE(answer.message.startsWith(QString::fromUtf8("The video of \u201CKilled\u201D"))) << answer.message.toStdString();
    EXPECT_FALSE(answer.ignored);
    EXPECT_TRUE(QFileInfo::exists(killed)) << "Escape keeps the files";
    QFile::remove(killed);
}

// The permission rows follow the audio server while the window shows,
// though nothing tells them (a server that stops sends nothing to a
// connection it no longer has), and Return presses Continue.
TEST_F(AppQuestions, ThePermissionsWindowFollowsChangesAndReturnContinues)
{
    probes->audio = true;
    int continued = 0;
    PermissionsWindow::show([&] { ++continued; });
    QWidget* window = PermissionsWindow::window();
    ASSERT_TRUE(window);
    auto* list = window->findChild<PermissionsList*>();
    ASSERT_TRUE(list);
    auto microphone = [&] { return list->actionButton(PermissionsModel::Kind::Microphone); };
    ASSERT_TRUE(waitUntil([&] { return probes->probes >= 1 && !microphone(); })) << "the microphone is granted";

    probes->audio = false;
    EXPECT_TRUE(waitUntil([&] { return microphone() && microphone()->text() == "Open Settings"; }));
    probes->audio = true;
    EXPECT_TRUE(waitUntil([&] { return !microphone(); })) << "back with the server";

    ASSERT_TRUE(waitUntil([&] { return window->isActiveWindow(); }));
    driver.tap(xkey::Return);
    driver.sync();
    EXPECT_TRUE(waitUntil([&] { return continued == 1 && !window->isVisible(); })) << "Return continues";
    EXPECT_EQ(continued, 1);
}

// Whether a window of ours asks the window manager for a minimize button
// or function (its Motif hints; none at all leave every function).
bool offersMinimize(XTestClient& x, QWidget* window)
{
    const xcb_atom_t hints = x.atom("_MOTIF_WM_HINTS");
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        x.connection(),
        xcb_get_property(x.connection(), 0, static_cast<xcb_window_t>(window->winId()), hints, hints, 0, 5), nullptr);
    bool offered = true;
    if (reply && xcb_get_property_value_length(reply) >= 12) {
        const auto* value = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        constexpr uint32_t functionsGiven = 1, decorationsGiven = 2, all = 1;
        constexpr uint32_t minimizeFunction = 8, minimizeDecoration = 32;
        const bool function = !(value[0] & functionsGiven) || (value[1] & (all | minimizeFunction));
        const bool button = !(value[0] & decorationsGiven) || (value[2] & (all | minimizeDecoration));
        offered = function || button;
    }
    free(reply);
    return offered;
}

// The about window's button: the accent capsule, and while the pointer is
// on it a white veil of 9 % over it, faded in over 0.15 s (half of it half
// way, on a clock the test steps); the window asks for no minimizing. The
// colours are read off the screen.
TEST_F(AppQuestions, TheAboutButtonTakesAWhiteVeilOnHoverAndTheWindowCannotMinimize)
{
    AboutWindow::show();
    QWidget* window = AboutWindow::window();
    ASSERT_TRUE(window);
    ASSERT_TRUE(waitUntil([&] { return window->isActiveWindow(); }));
    EXPECT_FALSE(offersMinimize(driver, window)) << "the window offers minimize";

    auto* button = window->findChild<QAbstractButton*>(QStringLiteral("aboutCheckForUpdates"));
    ASSERT_NE(button, nullptr);
    // Inside the capsule's rounded left end, clear of the label.
    const QPoint face = button->mapToGlobal(QPoint(button->height() / 2 - 6, button->height() / 2));
    auto colourAt = [&] { return screenImage(driver).pixelColor(face); };
    auto near = [](const QColor& seen, const QColor& wanted) {
        return std::abs(seen.red() - wanted.red()) <= 3 && std::abs(seen.green() - wanted.green()) <= 3
            && std::abs(seen.blue() - wanted.blue()) <= 3;
    };
    const QColor plain = shell::accent();
    auto veiled = [&](double veil) {
        return QColor(qRound(plain.red() + (255 - plain.red()) * veil),
                      qRound(plain.green() + (255 - plain.green()) * veil),
                      qRound(plain.blue() + (255 - plain.blue()) * veil));
    };
    const QColor hovered = veiled(AccentCapsuleStyle::hoverVeil);
    driver.moveTo(button->mapToGlobal(QPoint(button->width() / 2, button->height() + 60)));
    driver.sync();
    EXPECT_TRUE(waitUntil([&] { return near(colourAt(), plain); }))
        << "plain: " << colourAt().name().toStdString() << ", wanted " << plain.name().toStdString();

    // Behind the real clock, so that whatever it started has ended by then
    // once the real clock is back.
    struct SteppedClock {
        qint64 nowMs = AnimationClock::nowMs() - 10000;
        SteppedClock() { AnimationClock::setSourceForTesting([this] { return nowMs; }); }
        ~SteppedClock() { AnimationClock::setSourceForTesting({}); }
    } clock;
    driver.moveTo(button->mapToGlobal(button->rect().center()));
    driver.sync();
    const auto* styled = qobject_cast<FButton*>(button);
    ASSERT_NE(styled, nullptr);
    ASSERT_TRUE(waitUntil([&] { return styled->hovering(); }));
    EXPECT_TRUE(waitUntil([&] { return near(colourAt(), plain); })) << "the veil fades in, it does not jump";
    clock.nowMs += FHover::fadeMs / 2;
    const QColor halfway = veiled(AccentCapsuleStyle::hoverVeil / 2);
    EXPECT_TRUE(waitUntil([&] { return near(colourAt(), halfway); }))
        << "half way: " << colourAt().name().toStdString() << ", wanted " << halfway.name().toStdString();
    clock.nowMs += FHover::fadeMs / 2;
    EXPECT_TRUE(waitUntil([&] { return near(colourAt(), hovered); }))
        << "hovered: " << colourAt().name().toStdString() << ", wanted " << hovered.name().toStdString();
    saveOnScreen(driver, window, QStringLiteral("about-hovered"));
    driver.moveTo(button->mapToGlobal(QPoint(button->width() / 2, button->height() + 60)));
    driver.sync();
    ASSERT_TRUE(waitUntil([&] { return !styled->hovering(); }));
    clock.nowMs += FHover::fadeMs;
    EXPECT_TRUE(waitUntil([&] { return near(colourAt(), plain); })) << "the veil goes with the pointer";
    window->close();
}

// "Check for Updates…" and "Settings…" carry their icons in the app's menu:
// drawn left of the titles, whose column then starts after the icons (an
// item without an icon, About, leaves that place empty).
TEST_F(AppQuestions, TheAppMenuShowsIconsBesideCheckForUpdatesAndSettings)
{
    services->launcher().show();
    auto* window = qobject_cast<QMainWindow*>(services->launcher().window());
    ASSERT_TRUE(window);
    ASSERT_TRUE(waitUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }));
    QMenuBar* bar = window->menuBar();
    QAction* appMenu = bar->actions().value(0);
    ASSERT_TRUE(appMenu && appMenu->menu());
    QMenu* menu = appMenu->menu();
    clickUntil(driver, [&] { return bar->mapToGlobal(bar->actionGeometry(appMenu).center()); },
               [&] { return menu->isVisible(); });
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); })) << "the menu opens";
    QImage screen;
    // Pixels that stand out from the row's own background (highlighted or
    // not) in the place an item's icon takes.
    auto iconPixels = [&](const char* name) {
        QAction* action = nullptr;
        for (QAction* candidate : menu->actions())
            if (candidate->objectName() == QLatin1String(name))
                action = candidate;
        if (!action)
            return -1;
        const QRect row = menu->actionGeometry(action);
        const QRect place(menu->mapToGlobal(row.topLeft()) + QPoint(2, 2), QSize(22, row.height() - 4));
        const int background = qGray(screen.pixel(menu->mapToGlobal(QPoint(row.right() - 3, row.center().y()))));
        int standing = 0;
        for (int y = place.top(); y <= place.bottom(); ++y)
            for (int x = place.left(); x <= place.right(); ++x)
                standing += std::abs(qGray(screen.pixel(x, y)) - background) > 50;
        return standing;
    };
    // A busy machine draws the menu well after it opened: the screen is
    // read until the icons are on it.
    const bool drawn = waitUntil([&] {
        screen = screenImage(driver);
        return iconPixels("checkForUpdates") > 6 && iconPixels("settings") > 6;
    });
    EXPECT_TRUE(drawn) << "icons: " << iconPixels("checkForUpdates") << ", " << iconPixels("settings");
    EXPECT_EQ(iconPixels("about"), 0);
    const QRect shown(menu->mapToGlobal(QPoint(0, 0)), menu->size());
    QDir().mkpath(ostrel::test::screenshotPath(QStringLiteral(OSTREL_SCREENSHOT_FOLDER)));
    screen.copy(shown.adjusted(-4, -4, 4, 4)).save(ostrel::test::screenshotPath(QStringLiteral(OSTREL_SCREENSHOT_FOLDER "/app-menu.png")));
    typeEscape();
    EXPECT_TRUE(waitUntil([&] { return !menu->isVisible(); }));
    window->hide();
}

} // namespace
} // namespace ostrel::test
