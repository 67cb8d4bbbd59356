#pragma once
// The editor of the selected mask: its kind, its box in video pixels, its
// corner radius, feather and (for Blur) blur strength. Values are looked up
// by id on every change; writes go to the mask with that id. While the
// video size is unknown (0 × 0) the pixel fields write nothing.
// Main thread only.

#include "settingspanel/ItemEditor.h"
#include "settingspanel/MaskPixelBox.h"

#include <QSizeF>

#include <array>

namespace ostrel {

class EditorModel;
class FScrubField;
class FSegmented;
class FSliderRow;
class PanelSelection;

class MaskEditor : public ItemEditor {
    Q_OBJECT
public:
    MaskEditor(EditorModel* editor, PanelSelection* selection, QSizeF videoSize, QWidget* parent = nullptr);

    FSegmented* kind() const { return kind_; }
    FScrubField* pixelField(MaskPixelField field) const { return pixels_[std::size_t(field)]; }
    FSliderRow* cornerRadius() const { return radius_; }
    FSliderRow* blur() const { return blur_; }
    QWidget* blurRow() const { return blurRow_; }
    FSliderRow* feather() const { return feather_; }

private:
    template <class Change>
    void write(Change change);
    FScrubField* makePixelField(const QString& label, const QString& icon, MaskPixelField field);
    void sync();

    EditorModel* editor_;
    PanelSelection* selection_;
    QSizeF videoSize_;
    FSegmented* kind_;
    std::array<FScrubField*, 4> pixels_{};
    FSliderRow* radius_;
    FSliderRow* blur_;
    QWidget* blurRow_;
    FSliderRow* feather_;
};

} // namespace ostrel
