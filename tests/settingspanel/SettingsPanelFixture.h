#pragma once
// What the inspector's widget tests share: a real EditorModel whose undo
// steps land on a stack (each test edit comes a second after the last, so
// every edit is a step of its own), a shown window to put a view in, typing
// into the kit's number boxes, and the screenshots a reviewer looks at.

#include "common/EventLoopWait.h"
#include "editor/EditorModel.h"
#include "settingspanel/PanelSelection.h"
#include "settingspanel/SettingsPanel.h"

#include <QUndoStack>
#include <QWidget>

#include <functional>
#include <memory>

class QVBoxLayout;

namespace ostrel {

class FScrubField;
class FSegmented;
class FSliderRow;
class FToggleRow;
class NumberEntryBox;

struct EditedModel {
    EditedModel();
    // Moves the model's clock on, so that the next edit is an undo step of
    // its own.
    void nextEdit() { now += 1; }

    double now = 100;
    QUndoStack undo;
    EditorModel model;
};

// A shown, active top-level window of the panel's width holding one view.
class InspectorWindow : public QWidget {
public:
    explicit InspectorWindow(QWidget* view, int width = SettingsPanel::panelWidth - SettingsPanel::railWidth - 1,
                             int height = 900);
    void settle();
};

// The panel with its own selection, in a window.
struct PanelUnderTest {
    explicit PanelUnderTest(EditorModel& model, QSizeF videoSize = QSizeF(1920, 1080));
    // The view of that type the column shows, laid out and ready for clicks.
    template <class View>
    View* shown() const
    {
        window->settle();
        return panel->findChild<View*>();
    }

    PanelSelection selection;
    SettingsPanel* panel;
    std::unique_ptr<InspectorWindow> window;
};

// A small recorded pointer path, for the rows that need pointer data.
std::shared_ptr<const CursorTrack> pointerTrack();

// Types `text` into a number box and presses Return.
void typeInto(NumberEntryBox* box, const QString& text);
void typeInto(FScrubField* field, const QString& text);
void typeInto(FSliderRow* row, const QString& text);
void clickSegment(FSegmented* control, int index);
void clickSwitch(FToggleRow* row);
// Whether a row shows (it and its parents up to `root` are not hidden).
bool showsIn(const QWidget* row, const QWidget* root);
// The text a number box shows, unit included.
QString shownText(const FScrubField* field);
QString shownText(const FSliderRow* row);

using test::waitUntil;
// Saves build/screenshots/settingspanel/<name>.png of what `view` renders.
void saveInspectorScreenshot(QWidget* view, const QString& name);

} // namespace ostrel
