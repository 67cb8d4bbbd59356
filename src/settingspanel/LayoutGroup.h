#pragma once
// The Layout look group: Background, Format (output aspect and the custom
// ratio), Frame (padding, corner radius and style, inset border, position)
// and Shadow. Every control writes a published property of the model; the
// only derived value is whether the position fields can move the card
// (PositionFreedom). Main thread only.

#include <QSizeF>
#include <QWidget>

namespace ostrel {

class BackgroundSection;
class ColorRow;
class CornerStyleButton;
class EditorModel;
class FScrubField;
class FSegmented;
class PanelSection;

class LayoutGroup : public QWidget {
    Q_OBJECT
public:
    LayoutGroup(EditorModel* editor, QSizeF videoSize, QWidget* parent = nullptr);

    BackgroundSection* background() const { return background_; }
    FSegmented* aspectControl() const { return aspect_; }
    QWidget* customAspectRow() const { return customRow_; }
    FScrubField* customWidth() const { return customW_; }
    FScrubField* customHeight() const { return customH_; }
    FScrubField* padding() const { return padding_; }
    FScrubField* cornerRadius() const { return radius_; }
    CornerStyleButton* cornerStyle() const { return cornerStyle_; }
    FScrubField* inset() const { return inset_; }
    ColorRow* frameColor() const { return frameColor_; }
    FScrubField* positionX() const { return positionX_; }
    FScrubField* positionY() const { return positionY_; }
    PanelSection* shadowSection() const { return shadow_; }
    QWidget* shadowRows() const { return shadowRows_; }
    FScrubField* shadowX() const { return shadowX_; }
    FScrubField* shadowY() const { return shadowY_; }
    FScrubField* shadowBlur() const { return shadowBlur_; }
    FScrubField* shadowSpread() const { return shadowSpread_; }
    ColorRow* shadowColor() const { return shadowColor_; }

private:
    void buildFormat();
    void buildFrame();
    void buildShadow();
    void sync();

    EditorModel* editor_;
    QSizeF videoSize_;
    BackgroundSection* background_;
    FSegmented* aspect_ = nullptr;
    QWidget* customRow_ = nullptr;
    FScrubField* customW_ = nullptr;
    FScrubField* customH_ = nullptr;
    FScrubField* padding_ = nullptr;
    FScrubField* radius_ = nullptr;
    CornerStyleButton* cornerStyle_ = nullptr;
    FScrubField* inset_ = nullptr;
    ColorRow* frameColor_ = nullptr;
    FScrubField* positionX_ = nullptr;
    FScrubField* positionY_ = nullptr;
    PanelSection* shadow_ = nullptr;
    QWidget* shadowRows_ = nullptr;
    FScrubField* shadowX_ = nullptr;
    FScrubField* shadowY_ = nullptr;
    FScrubField* shadowBlur_ = nullptr;
    FScrubField* shadowSpread_ = nullptr;
    ColorRow* shadowColor_ = nullptr;
};

} // namespace ostrel
