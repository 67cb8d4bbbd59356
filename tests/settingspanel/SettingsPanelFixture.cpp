/*
 * Wraps an editor model and a view in a real shown window, then drives the view's controls with
 * simulated keys and clicks. The input helpers drain the event queue through layOut first, because
 * a model change can show rows that have no geometry yet. A test changes the model or a control,
 * then reads the outcome back through shownText, showsIn or the model itself. Screenshots wait for
 * running transitions before they render.
 */
#include "SettingsPanelFixture.h"

#include "common/BuildFolder.h"
#include "uikit/FScrubField.h"
#include "uikit/FSegmented.h"
#include "uikit/FSliderRow.h"
#include "uikit/FSwitch.h"
#include "uikit/FToggleRow.h"
#include "uikit/NoInsetTextField.h"
#include "uikit/NumberEntryBox.h"
#include "uikit/Theme.h"
#include "uikit/TimedTransition.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>

namespace ostrel {

namespace {
void layOut();
}

EditedModel::EditedModel()
{
    // The lambda reads `now` on every call, so nextEdit() takes effect without setting the clock
    // again.
    model.setClock([this] { return now; });
    // `undo` is declared before `model`, so the stack outlives the model that points to it.
    model.externalUndoStack = &undo;
}

InspectorWindow::InspectorWindow(QWidget* view, int width, int height)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The layout reparents `view` to this window, which deletes it from then on.
    column->addWidget(view);
    resize(width, height);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Theme::panelSurface());
    setPalette(colours);
    setAutoFillBackground(true);
    show();
    activateWindow();
    settle();
}

void InspectorWindow::settle() { layOut(); }

// The window owns `panel`. As the last member it is destroyed first, while `selection`, which the
// panel points to, is still alive.
PanelUnderTest::PanelUnderTest(EditorModel& model, QSizeF videoSize)
    : panel(new SettingsPanel(&model, videoSize, &selection))
    , window(std::make_unique<InspectorWindow>(panel, SettingsPanel::panelWidth))
{
}

std::shared_ptr<const CursorTrack> pointerTrack()
{
    RecordingMetadata metadata;
    metadata.displayWidth = 1920;
    metadata.displayHeight = 1080;
    metadata.displayPointWidth = 960;
    // Two seconds of samples at 60 a second, the last at 119 / 60 = 1.98 s, all at the centre.
    for (int i = 0; i < 120; ++i)
        metadata.moves.push_back({i / 60.0, 0.5, 0.5});
    return CursorTrack::fromMetadata(metadata);
}

namespace {

// Rows shown by the last model change are laid out before they are clicked.
void layOut()
{
    // Handling one layout request can post another for the parent, so a single pass may leave
    // geometry stale.
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

} // namespace

void typeInto(NumberEntryBox* box, const QString& text)
{
    layOut();
    box->beginEditing();
    // With the old value selected, the first key replaces it instead of adding to it.
    box->textField()->selectAll();
    QTest::keyClicks(box->textField(), text);
    QTest::keyClick(box->textField(), Qt::Key_Return);
}

void typeInto(FScrubField* field, const QString& text) { typeInto(field->box(), text); }

void typeInto(FSliderRow* row, const QString& text) { typeInto(row->valueBox(), text); }

void clickSegment(FSegmented* control, int index)
{
    layOut();
    QTest::mouseClick(control, Qt::LeftButton, {}, control->segmentRect(index).center());
}

void clickSwitch(FToggleRow* row)
{
    layOut();
    QTest::mouseClick(row->toggleSwitch(), Qt::LeftButton);
}

bool showsIn(const QWidget* row, const QWidget* root)
{
    // isHidden() tells of explicit hiding, so this works before the window shows. `root` itself is
    // not tested.
    for (const QWidget* widget = row; widget && widget != root; widget = widget->parentWidget()) {
        if (widget->isHidden())
            return false;
    }
    return true;
}

QString shownText(const FScrubField* field) { return field->box()->displayValue() + field->box()->rules().suffix; }

QString shownText(const FSliderRow* row) { return row->valueBox()->displayValue() + row->valueBox()->rules().suffix; }

void saveInspectorScreenshot(QWidget* view, const QString& name)
{
    const QString folder = ostrel::test::screenshotPath(QStringLiteral(OSTREL_SCREENSHOT_FOLDER "/settingspanel"));
    QDir().mkpath(folder);
    QWidget* shot = view->window();
    // As a user sees it: slides and fades started by the last change
    // (a segment's pill) at their end.
    const QList<TimedTransition*> transitions = shot->findChildren<TimedTransition*>();
    waitUntil([&] {
        return std::none_of(transitions.begin(), transitions.end(), [](TimedTransition* t) { return t->running(); });
    });
    // Twice the pixels at ratio 2: a 365 px wide panel gives a 730 px wide image.
    QImage image(shot->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Theme::panelSurface());
    // DrawChildren alone leaves out the window's own background, which the fill above supplies.
    shot->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace ostrel
