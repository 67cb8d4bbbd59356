#pragma once
// The first section of the Layout group: what fills the canvas behind the
// card. A segmented choice of Color, Gradient, Image and None, and under it
// the rows of the chosen kind; the other kinds keep their values. Images
// enter the model only through setBackgroundImage, after a check that the
// file reads. Main thread only.

#include "settingspanel/PanelSection.h"

#include <functional>
#include <optional>

namespace ostrel {

class BackgroundDropZone;
class BackgroundImageCard;
class ColorRow;
class EditorModel;
class FButton;
class FSegmented;
class FSliderRow;

class BackgroundSection : public PanelSection {
    Q_OBJECT
public:
    // Asks the user for an image file; nothing when cancelled.
    using FilePicker = std::function<std::optional<QString>(QWidget* parent)>;

    explicit BackgroundSection(EditorModel* editor, QWidget* parent = nullptr);

    void setFilePicker(FilePicker picker) { picker_ = std::move(picker); }
    // Runs the picker and hands the chosen file to the model.
    void pickBackgroundImage();

    FSegmented* kindControl() const { return kind_; }
    ColorRow* colorRow() const { return color_; }
    ColorRow* topRow() const { return top_; }
    ColorRow* bottomRow() const { return bottom_; }
    FButton* swapButton() const { return swap_; }
    FSliderRow* angleRow() const { return angle_; }
    BackgroundDropZone* dropZone() const { return dropZone_; }
    BackgroundImageCard* imageCard() const { return card_; }
    FSliderRow* blurRow() const { return blur_; }
    QWidget* noneNote() const { return note_; }

private:
    void sync();

    EditorModel* editor_;
    FilePicker picker_;
    FSegmented* kind_;
    ColorRow* color_;
    QWidget* gradient_;
    ColorRow* top_;
    ColorRow* bottom_;
    FButton* swap_;
    FSliderRow* angle_;
    BackgroundDropZone* dropZone_;
    BackgroundImageCard* card_;
    FSliderRow* blur_;
    QWidget* note_;
};

} // namespace ostrel
