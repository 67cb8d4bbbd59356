#pragma once
// The editor of the selected clips: their playback speed. All selected
// clips get the same speed; 1x clears the stored speed. Main thread only.

#include "settingspanel/ItemEditor.h"

namespace ostrel {

class EditorModel;
class FSegmented;
class PanelSelection;

class ClipEditor : public ItemEditor {
    Q_OBJECT
public:
    ClipEditor(EditorModel* editor, PanelSelection* selection, QWidget* parent = nullptr);

    FSegmented* speed() const { return speed_; }
    // Stores `speed` in every selected clip (nothing when there are no clips).
    void setSpeed(double speed);
    // "Clip" for one found clip, else "<n> clips".
    static QString titleFor(int foundClips);

private:
    void sync();

    EditorModel* editor_;
    PanelSelection* selection_;
    FSegmented* speed_;
};

} // namespace ostrel
