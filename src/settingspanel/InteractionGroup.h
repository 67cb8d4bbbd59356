#pragma once
// The Interaction look group: how the recorded pointer and the logged
// keystrokes are drawn. Rows that need pointer data or logged keys are
// absent or inert without them; hidden rows keep their values.
// Main thread only.

#include <QWidget>

namespace ostrel {

class EditorModel;
class FSegmented;
class FSliderRow;
class FToggleRow;
class PanelSection;

class InteractionGroup : public QWidget {
    Q_OBJECT
public:
    explicit InteractionGroup(EditorModel* editor, QWidget* parent = nullptr);

    PanelSection* cursorSection() const { return cursor_; }
    QWidget* cursorRows() const { return cursorRows_; }
    FSegmented* style() const { return style_; }
    FToggleRow* alwaysPointer() const { return alwaysPointer_; }
    FSliderRow* size() const { return size_; }
    FSliderRow* smoothing() const { return smoothing_; }
    PanelSection* effectsSection() const { return effects_; }
    FToggleRow* clickEffect() const { return clickEffect_; }
    FToggleRow* hideIdle() const { return hideIdle_; }
    FSliderRow* hideAfter() const { return hideAfter_; }
    FToggleRow* loop() const { return loop_; }
    FToggleRow* showKeys() const { return showKeys_; }
    FToggleRow* simpleKeys() const { return simpleKeys_; }
    QWidget* keysNote() const { return keysNote_; }

private:
    void sync();

    EditorModel* editor_;
    PanelSection* cursor_;
    QWidget* cursorRows_;
    FSegmented* style_;
    FToggleRow* alwaysPointer_;
    FSliderRow* size_;
    FSliderRow* smoothing_;
    PanelSection* effects_;
    FToggleRow* clickEffect_;
    FToggleRow* hideIdle_;
    FSliderRow* hideAfter_;
    FToggleRow* loop_;
    FToggleRow* showKeys_;
    FToggleRow* simpleKeys_;
    QWidget* keysNote_;
};

} // namespace ostrel
