#pragma once
// The Webcam look group: the camera bubble's visibility, shape, size,
// padding, corner radius and style, mirroring, and its shadow. Without a
// camera recording only a note shows. The bubble's position is set by
// dragging it in the preview, not here. Main thread only.

#include <QWidget>

namespace ostrel {

class CornerStyleButton;
class EditorModel;
class FScrubField;
class FSegmented;
class FSliderRow;
class FToggleRow;
class PanelSection;

class WebcamGroup : public QWidget {
    Q_OBJECT
public:
    explicit WebcamGroup(EditorModel* editor, QWidget* parent = nullptr);

    QWidget* noCameraNote() const { return note_; }
    FToggleRow* showCamera() const { return show_; }
    QWidget* cameraRows() const { return rows_; }
    FSegmented* shape() const { return shape_; }
    FSliderRow* size() const { return size_; }
    FScrubField* padding() const { return padding_; }
    FScrubField* radius() const { return radius_; }
    CornerStyleButton* cornerStyle() const { return cornerStyle_; }
    FToggleRow* mirrored() const { return mirror_; }
    PanelSection* shadowSection() const { return shadow_; }
    FScrubField* strength() const { return strength_; }
    FScrubField* softness() const { return softness_; }
    FScrubField* offsetX() const { return offsetX_; }
    FScrubField* offsetY() const { return offsetY_; }

private:
    void sync();

    EditorModel* editor_;
    QWidget* note_;
    FToggleRow* show_;
    QWidget* rows_;
    FSegmented* shape_;
    FSliderRow* size_;
    FScrubField* padding_;
    FScrubField* radius_;
    CornerStyleButton* cornerStyle_;
    FToggleRow* mirror_;
    PanelSection* shadow_;
    FScrubField* strength_;
    FScrubField* softness_;
    FScrubField* offsetX_;
    FScrubField* offsetY_;
};

} // namespace ostrel
