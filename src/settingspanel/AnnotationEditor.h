#pragma once
// The editor of the selected annotation: text (at most 40 user-perceived
// characters when edited here), theme, size, anchoring, corner rounding and
// whether it follows the pointer. Writes go to the annotation with the
// selected id; the pin rule may move one anchor in a second write.
// Main thread only.

#include "settingspanel/AnnotationPinRule.h"
#include "settingspanel/ItemEditor.h"

class QLabel;
class QLineEdit;

namespace ostrel {

class EditorModel;
class FAnchorPicker;
class FSegmented;
class FSliderRow;
class FToggleRow;
class PanelSelection;

class AnnotationEditor : public ItemEditor {
    Q_OBJECT
public:
    AnnotationEditor(EditorModel* editor, PanelSelection* selection, QWidget* parent = nullptr);

    QLineEdit* textField() const { return text_; }
    QLabel* counter() const { return counter_; }
    FSegmented* theme() const { return theme_; }
    FSegmented* size() const { return size_; }
    FAnchorPicker* anchors() const { return anchors_; }
    FSliderRow* cornerRadius() const { return radius_; }
    FToggleRow* pin() const { return pin_; }
    QLabel* pinNote() const { return pinNote_; }

    // The writes of the anchoring and pin controls, with the pin rule.
    void writeHorizontalAnchor(AnnotationAnchorH anchor);
    void writeVerticalAnchor(AnnotationAnchorV anchor);
    void writePin(bool pinned);

private:
    template <class Change>
    bool write(Change change);
    void followPinRule(AnnotationWrite written);
    void sync();

    EditorModel* editor_;
    PanelSelection* selection_;
    QLineEdit* text_;
    QLabel* counter_;
    FSegmented* theme_;
    FSegmented* size_;
    FAnchorPicker* anchors_;
    FSliderRow* radius_;
    FToggleRow* pin_;
    QLabel* pinNote_;
};

} // namespace ostrel
