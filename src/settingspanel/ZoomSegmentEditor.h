#pragma once
// The editor of the selected zoom segment ("Camera"): focus mode, level,
// the fixed focus point and the zoom-in and zoom-out transitions. Absent
// fields show their defaults and are stored only when their own control
// changes them. Every write finds the segment by id in the current list.
// Main thread only.

#include "settingspanel/ItemEditor.h"
#include "model/ZoomSegment.h"

namespace ostrel {

class EditorModel;
class FScrubField;
class FSegmented;
class FSliderRow;
class FToggleRow;
class PanelSelection;
class ZoomTransitionRows;

class ZoomSegmentEditor : public ItemEditor {
    Q_OBJECT
public:
    ZoomSegmentEditor(EditorModel* editor, PanelSelection* selection, QWidget* parent = nullptr);

    FSegmented* mode() const { return mode_; }
    FSliderRow* level() const { return level_; }
    QWidget* focusGroup() const { return focusGroup_; }
    QWidget* focusFields() const { return focusFields_; }
    FScrubField* focusX() const { return focusX_; }
    FScrubField* focusY() const { return focusY_; }
    QWidget* panningNote() const { return panningNote_; }
    ZoomTransitionRows* zoomIn() const { return in_; }
    FToggleRow* matchZoomIn() const { return match_; }
    ZoomTransitionRows* zoomOut() const { return out_; }

private:
    template <class Change>
    void write(Change change);
    void sync();

    EditorModel* editor_;
    PanelSelection* selection_;
    FSegmented* mode_;
    FSliderRow* level_;
    QWidget* focusGroup_;
    QWidget* focusFields_;
    FScrubField* focusX_;
    FScrubField* focusY_;
    QWidget* panningNote_;
    ZoomTransitionRows* in_;
    FToggleRow* match_;
    ZoomTransitionRows* out_;
    QWidget* outRow_;
};

} // namespace ostrel
