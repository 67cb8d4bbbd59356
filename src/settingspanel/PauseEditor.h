#pragma once
// The editor of the selected pause: its duration. Without the pause in the
// model only the header shows. Main thread only.

#include "settingspanel/ItemEditor.h"

namespace ostrel {

class EditorModel;
class FSliderRow;
class PanelSelection;

class PauseEditor : public ItemEditor {
    Q_OBJECT
public:
    PauseEditor(EditorModel* editor, PanelSelection* selection, QWidget* parent = nullptr);

    FSliderRow* duration() const { return duration_; }
    QWidget* durationRow() const { return durationRow_; }

private:
    void sync();

    EditorModel* editor_;
    PanelSelection* selection_;
    FSliderRow* duration_;
    QWidget* durationRow_;
};

} // namespace ostrel
