// Editing in a tab opened the app's way, on a desktop like a user's, with the
// pointer and keys through XTest: Tab commits the field it leaves after the
// screen's colours were sampled, a new mask shows at once in a fresh tab, a
// chosen segment's pill slides there, a press near a field or with another
// button leaves its edit open, and the presets menu opens again after one
// of its questions.

#include "app/AppDelegate.h"
#include "app/EditorTabsModel.h"
#include "app/EditorTabsRoot.h"
#include "app/EditorWindowController.h"
#include "canvas/CanvasEditing.h"
#include "canvas/CanvasOverlay.h"
#include "canvas/CanvasState.h"
#include "canvas/EditorView.h"
#include "canvas/PlaybackTransport.h"
#include "chrome/EditorToolbar.h"
#include "chrome/ExportPanel.h"
#include "chrome/PresetRow.h"
#include "chrome/PresetsDropdown.h"
#include "chrome/ToolbarButton.h"
#include "common/BuildFolder.h"
#include "editor/EditorModel.h"
#include "settingspanel/AnimEffectRows.h"
#include "settingspanel/AnimationGroup.h"
#include "settingspanel/LayoutGroup.h"
#include "settingspanel/PanelGroup.h"
#include "settingspanel/RailIconButton.h"
#include "settingspanel/SettingsPanel.h"
#include "preview/GlPreviewCoordinator.h"
#include "preview/GlPreviewView.h"
#include "storage/PresetStore.h"
#include "uikit/AnimationClock.h"
#include "uikit/AreaColorPicker.h"
#include "uikit/ColorRow.h"
#include "uikit/FBezierEditor.h"
#include "uikit/FInlineTextField.h"
#include "uikit/FScrubField.h"
#include "uikit/FSegmented.h"
#include "uikit/NumberEntryBox.h"
#include "uikit/ScreenColorSampler.h"
#include "xdisplay/ScreenImage.h"
#include "xdisplay/ClickUntil.h"
#include "xdisplay/XTestClient.h"

#include "AppFixture.h"
#include "common/EventLoopWait.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

constexpr uint8_t key1 = 10;
constexpr uint8_t key3 = 12;

QPoint centreOnScreen(const QWidget* widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

int brightness(const QImage& image, QPoint at)
{
    const QColor colour = image.pixelColor(at);
    return colour.red() + colour.green() + colour.blue();
}

struct DesktopEditing : ::testing::Test, AppFixture {
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            GTEST_SKIP() << "needs the X display";
        ASSERT_TRUE(driver.ok());
        QDir(PresetStore::presetsDirectory()).removeRecursively();
        delegate = std::make_unique<AppDelegate>(*services);
    }
    void TearDown() override
    {
        AnimationClock::setSourceForTesting({});
        delegate.reset();
        QDir(PresetStore::presetsDirectory()).removeRecursively();
    }

    EditorWindowController& editor() { return services->editorWindow(); }
    EditorView* open(const Recording& recording) { return openTab(recording, QSize(1400, 1000)); }
    // Shows an inspector group through its rail button.
    template <class Group>
    Group* showGroup(EditorView& view, PanelGroup group)
    {
        Group* shown = nullptr;
        clickUntil(
            driver, [&] { return centreOnScreen(view.inspector()->railButton(group)); },
            [&] { return (shown = view.inspector()->columnContent()->findChild<Group*>()) != nullptr; });
        return shown;
    }
    // Scrolls the inspector's column, as a person would, until the widget shows.
    void scrollTo(EditorView& view, QWidget* widget)
    {
        if (auto* scroll = view.inspector()->findChild<QScrollArea*>())
            scroll->ensureWidgetVisible(widget, 0, 60);
        waitUntil([&] { return widget->isVisible() && !widget->visibleRegion().isEmpty(); });
    }
    void click(const QWidget* widget, uint8_t button = 1)
    {
        driver.click(centreOnScreen(widget), button);
        driver.sync();
    }
    void clickAt(QPoint point, uint8_t button = 1)
    {
        driver.click(point, button);
        driver.sync();
    }
    void tap(uint8_t key)
    {
        driver.tap(key);
        driver.sync();
    }
    // Clicks the box until it is typing (a first click may only close a
    // popover the window still had open).
    bool beginTyping(NumberEntryBox* box)
    {
        return clickUntil(driver, [&] { return centreOnScreen(box); }, [&] { return box->isEditing(); });
    }

    void saveScreen(const QString& name)
    {
        QDir().mkpath(ostrel::test::screenshotPath(QStringLiteral(OSTREL_SCREENSHOT_FOLDER)));
        screenImage(driver).save(ostrel::test::screenshotPath(QStringLiteral(OSTREL_SCREENSHOT_FOLDER "/%1.png")).arg(name));
    }

    XTestClient driver;
    std::unique_ptr<AppDelegate> delegate;
};

// Once a colour was picked off the screen, Tab still ends the edit it
// leaves: the typed padding is committed, shown with its unit and drawn.
TEST_F(DesktopEditing, TabCommitsTheFieldItLeavesAfterTheScreenWasSampled)
{
    EditorView* view = open(unsavedRecording("Sampled", true));
    ASSERT_NE(view, nullptr);
    LayoutGroup* layout = showGroup<LayoutGroup>(*view, PanelGroup::Frame);
    ASSERT_NE(layout, nullptr);
    ColorRow* colour = layout->frameColor();
    scrollTo(*view, colour);

    // The colour row's picker, its sampler, a click on the screen.
    click(colour->swatch());
    ASSERT_TRUE(waitUntil([&] { return colour->picker() && colour->picker()->isVisible(); }));
    click(colour->picker()->samplerButton());
    ASSERT_TRUE(waitUntil([] {
        ScreenColorSampler* sampler = ScreenColorSampler::active();
        return sampler && !sampler->windows().empty() && sampler->windows().front()->isVisible();
    }));
    // A colour of the picture itself, in the editor window under the sampler.
    clickAt(centreOnScreen(view->overlay()));
    ASSERT_TRUE(waitUntil([&] { return !ScreenColorSampler::active() && colour->picker() && colour->picker()->isVisible(); }));

    NumberEntryBox* padding = layout->padding()->box();
    NumberEntryBox* radius = layout->cornerRadius()->box();
    ASSERT_TRUE(beginTyping(padding));
    tap(key1);
    tap(key3);
    ASSERT_TRUE(waitUntil([&] { return padding->text() == QStringLiteral("13"); }));
    tap(xkey::Tab);
    EXPECT_TRUE(waitUntil([&] { return !padding->isEditing(); })) << "Padding still edits \""
                                                                  << padding->text().toStdString() << "\"";
    EXPECT_TRUE(radius->isEditing()) << "Tab moved on to the corner radius";
    EXPECT_DOUBLE_EQ(view->model()->paddingFraction(), 0.13);
    EXPECT_EQ(padding->displayValue() + padding->rules().suffix, QStringLiteral("13%"));
    AppFixture::screenshot(view->inspector(), QStringLiteral("desktop-tab-after-sampler"));
}

// In a tab that has not been seeked since it opened (the playhead on the
// trim's start), a mask drawn on the canvas shows its handles and its
// effect at once.
TEST_F(DesktopEditing, AMaskDrawnInAFreshTabShowsAtOnce)
{
    EditorView* view = open(unsavedRecording("Masked", true));
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->transport().current(), view->model()->trimStart());
    CanvasOverlay* overlay = view->overlay();
    const QSize size = overlay->size();
    const QPoint from = overlay->mapToGlobal(QPoint(size.width() * 55 / 100, size.height() * 40 / 100));
    const QPoint to = overlay->mapToGlobal(QPoint(size.width() * 70 / 100, size.height() * 60 / 100));
    const QPoint outside = overlay->mapToGlobal(QPoint(size.width() * 40 / 100, size.height() * 50 / 100));
    // The picture is on screen before it is taken as the unmasked one: a
    // busy machine draws a new tab's first picture well after it loaded, and
    // shows it on the display later still (until then the canvas there is
    // dark, which no dimming could go below).
    GlPreviewView* preview = view->preview();
    ASSERT_TRUE(waitUntil([&] {
        return preview->coordinator() && preview->coordinator()->frameCount() > 0 && !preview->isWatching();
    }));
    QImage before;
    ASSERT_TRUE(waitUntil([&] {
        before = screenImage(driver);
        return !before.isNull() && brightness(before, outside) > 3 * 0x40;
    })) << "the picture never reached the display";

    ASSERT_TRUE(clickUntil(driver, [&] { return centreOnScreen(view->toolbar()->maskButton()); },
                           [&] { return view->state().maskDrawMode; }));
    driver.drag(from, to);
    driver.sync();
    ASSERT_TRUE(waitUntil([&] { return view->model()->masks().size() == 1; }));
    const QUuid id = view->model()->masks().front().id;
    EXPECT_TRUE(view->canvas().maskFrame(id, QSizeF(overlay->size())).has_value()) << "its handles show";
    // The highlight dims what lies outside it.
    EXPECT_TRUE(waitUntil([&] {
        const QImage after = screenImage(driver);
        return !after.isNull() && brightness(after, outside) * 10 < brightness(before, outside) * 8;
    })) << "outside the mask the picture stays at " << brightness(before, outside);
    AppFixture::screenshot(view, QStringLiteral("desktop-fresh-tab-mask"));
}

// A click on a segment slides the pill over the kit's 0.18 s, whatever its
// owner does with the choice: the export sheet's resolution and the
// output format. The animation clock stands still until the test moves it.
TEST_F(DesktopEditing, AChosenSegmentsPillSlides)
{
    qint64 nowMs = 1'000'000;
    AnimationClock::setSourceForTesting([&nowMs] { return nowMs; });
    EditorView* view = open(unsavedRecording("Pill", true));
    ASSERT_NE(view, nullptr);

    struct Case {
        const char* name;
        std::function<FSegmented*()> show;
        QString from;
        QString to;
    };
    const std::vector<Case> cases{
        {"export resolution",
         [&]() -> FSegmented* {
             view->openExport();
             ExportPanel* sheet = view->exportSheet();
             if (!sheet || !waitUntil([&] { return sheet->isActiveWindow(); }))
                 return nullptr;
             for (FSegmented* segmented : sheet->findChildren<FSegmented*>())
                 for (const FSegmented::Option& option : segmented->options())
                     if (option.label == QStringLiteral("4K"))
                         return segmented;
             return nullptr;
         },
         QStringLiteral("720p"), QStringLiteral("4K")},
        {"output format",
         [&]() -> FSegmented* {
             if (ExportPanel* sheet = view->exportSheet())
                 sheet->close();
             LayoutGroup* group = showGroup<LayoutGroup>(*view, PanelGroup::Frame);
             if (!group)
                 return nullptr;
             scrollTo(*view, group->aspectControl());
             return group->aspectControl();
         },
         QStringLiteral("Auto"), QStringLiteral("1:1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FSegmented* control = c.show();
        ASSERT_NE(control, nullptr);
        auto indexOf = [&](const QString& label) {
            for (std::size_t i = 0; i < control->options().size(); ++i)
                if (control->options()[i].label == label)
                    return int(i);
            return -1;
        };
        const int from = indexOf(c.from), to = indexOf(c.to);
        ASSERT_GE(from, 0);
        ASSERT_GE(to, 0);
        auto segmentOnScreen = [&](int index) { return control->mapToGlobal(control->segmentRect(index).center()); };
        if (control->selectedIndex() != from) {
            clickAt(segmentOnScreen(from));
            ASSERT_TRUE(waitUntil([&] { return control->selectedIndex() == from; }));
            nowMs += 1000;
        }
        const QRectF start = control->pillRect();
        const QRectF end = QRectF(control->segmentRect(to));

        // Whatever the owner does after the click has run once it arrived.
        ASSERT_TRUE(clickArrived(driver, segmentOnScreen(to)));
        ASSERT_TRUE(waitUntil([&] { return control->selectedIndex() == to; }))
            << (saveScreen(QStringLiteral("desktop-pill-") + c.to), "the click chose it");
        EXPECT_EQ(control->pillRect(), start) << "the pill jumped";
        nowMs += 90;
        const QRectF halfway = control->pillRect();
        EXPECT_GT(std::abs(halfway.center().x() - start.center().x()), 1);
        EXPECT_GT(std::abs(halfway.center().x() - end.center().x()), 1);
        nowMs += 200;
        EXPECT_NEAR(control->pillRect().center().x(), end.center().x(), 0.5);
    }
}

// The press that ends a field's edit is a left press more than 4 px outside
// it: one 3 px outside, or a right press, leaves the edit open, though the
// panel under it takes the keyboard; the bezier curve's value field the same.
TEST_F(DesktopEditing, APressNearAFieldOrWithAnotherButtonLeavesItsEditOpen)
{
    EditorView* view = open(unsavedRecording("Pressed", true));
    ASSERT_NE(view, nullptr);
    LayoutGroup* layout = showGroup<LayoutGroup>(*view, PanelGroup::Frame);
    ASSERT_NE(layout, nullptr);
    NumberEntryBox* padding = layout->padding()->box();
    scrollTo(*view, padding);
    const double stored = view->model()->paddingFraction();

    ASSERT_TRUE(beginTyping(padding));
    tap(key1);
    const QPoint leftEdge = padding->mapToGlobal(QPoint(0, padding->height() / 2));
    for (const auto& [press, button] : {std::pair{QPoint(-3, 0), uint8_t(1)}, std::pair{QPoint(-20, 0), uint8_t(3)}}) {
        ASSERT_TRUE(clickArrived(driver, leftEdge + press, button));
        EXPECT_TRUE(padding->isEditing()) << "button " << int(button) << " at " << press.x();
        EXPECT_TRUE(waitUntil([&] { return padding->textField()->hasFocus(); })) << "typing goes on in the field";
        EXPECT_EQ(view->model()->paddingFraction(), stored);
    }
    tap(key3);
    clickAt(leftEdge + QPoint(-5, 0));
    EXPECT_TRUE(waitUntil([&] { return !padding->isEditing(); }));
    EXPECT_DOUBLE_EQ(view->model()->paddingFraction(), 0.13);

    // The intro's custom curve and its value field.
    view->model()->setEnterAnimation(CardAnimationType::Fade);
    view->model()->setEnterEasing(CardEasing::Custom);
    AnimationGroup* animation = showGroup<AnimationGroup>(*view, PanelGroup::Camera);
    ASSERT_NE(animation, nullptr);
    FInlineTextField* curve = animation->intro()->curve()->textField();
    scrollTo(*view, curve);
    QSignalSpy committed(curve, &FInlineTextField::committed);
    ASSERT_TRUE(clickUntil(driver, [&] { return centreOnScreen(curve); }, [&] { return curve->isEditing(); }));
    ASSERT_TRUE(clickArrived(driver, curve->mapToGlobal(QPoint(curve->width() / 2, curve->height() + 30)), 3));
    EXPECT_TRUE(curve->isEditing()) << "a right press leaves the curve's field editing";
    EXPECT_EQ(committed.count(), 0);
    clickAt(curve->mapToGlobal(QPoint(curve->width() / 2, curve->height() + 30)));
    EXPECT_TRUE(waitUntil([&] { return committed.count() == 1; }));
}

// After a "…" item of the presets menu ("Create new preset…" asks for a
// name, "Remove…" asks to confirm), one click on Presets opens the menu again.
TEST_F(DesktopEditing, PresetsOpensWithOneClickAfterAQuestion)
{
    EditorView* view = open(unsavedRecording("Presets", true));
    ASSERT_NE(view, nullptr);
    const std::optional<Preset> preset = view->presets().save(QStringLiteral("Warm"), view->model()->captureSettings());
    ASSERT_TRUE(preset);
    EditorToolbar& toolbar = *view->toolbar();
    auto openPresets = [&] {
        return clickUntil(driver, [&] { return centreOnScreen(toolbar.presetsButton()); },
                          [&] { return toolbar.presetsOpen(); })
            && waitUntil([&] { return toolbar.presetsDropdown()->isVisible(); });
    };
    const std::vector<std::pair<const char*, std::function<void()>>> items{
        {"Create new preset…", [&] { click(toolbar.presetsDropdown()->createRow()); }},
        {"Remove…",
         [&] {
             PresetRow* row = toolbar.presetsDropdown()->row(preset->id);
             ASSERT_TRUE(waitUntil([&] { return row->isVisible(); }));
             click(row, 3);
             QMenu* actions = nullptr;
             ASSERT_TRUE(waitUntil([&] {
                 actions = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                 return actions && actions->isVisible();
             }));
             for (QAction* action : actions->actions())
                 if (action->text() == QStringLiteral("Remove…"))
                     clickAt(actions->mapToGlobal(actions->actionGeometry(action).center()));
         }},
    };
    // Each question is answered as soon as it has the keyboard, from inside
    // its own loop (the name prompt holds the test until answered); one
    // still open after a few answers is closed, failing the test.
    int answers = 0;
    QTimer answer;
    answer.setInterval(500);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* question = QApplication::activeModalWidget();
        if (!question || !question->isActiveWindow())
            return;
        if (++answers > 5) {
            question->close();
            return;
        }
        // Each question is answered with its Cancel button, as a person
        // with the mouse in hand does.
        for (QAbstractButton* button : question->findChildren<QAbstractButton*>())
            if (button->text() == QStringLiteral("Cancel") && button->isVisible()) {
                click(button);
                return;
            }
        tap(xkey::Escape);
    });
    answer.start();
    for (const auto& [item, choose] : items) {
        SCOPED_TRACE(item);
        ASSERT_TRUE(openPresets());
        answers = 0;
        choose();
        ASSERT_TRUE(waitUntil([&] { return answers > 0 && !QApplication::activeModalWidget(); }));
        EXPECT_LE(answers, 5) << "Cancel answered the question";
        ASSERT_TRUE(waitUntil([&] { return editor().window()->isActiveWindow(); }));

        click(toolbar.presetsButton());
        EXPECT_TRUE(waitUntil([&] { return toolbar.presetsOpen(); })) << "the first click opened the menu";
        if (toolbar.presetsOpen())
            tap(xkey::Escape);
        ASSERT_TRUE(waitUntil([&] { return !toolbar.presetsOpen(); }));
    }
}

} // namespace
} // namespace ostrel::test
