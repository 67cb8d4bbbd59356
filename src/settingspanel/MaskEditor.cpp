/*
 * Edits one mask of the model's list, the one whose id PanelSelection holds. A control's value
 * goes through write(), which hands a changed copy of the list to the model; sync() brings the
 * current values back whenever the model or the selection changes. The box fields pass through
 * MaskPixelBox on both ways, since the mask stores fractions and the fields show pixels. With no
 * matching mask the body is hidden and writes do nothing.
 */
#include "settingspanel/MaskEditor.h"

#include "editor/EditorModel.h"
#include "settingspanel/ItemWrites.h"
#include "settingspanel/PanelLook.h"
#include "settingspanel/PanelSelection.h"
#include "settingspanel/ScrubFieldBinding.h"
#include "uikit/FScrubField.h"
#include "uikit/FSegmented.h"
#include "uikit/FSliderRow.h"
#include "uikit/SectionHeader.h"

namespace ostrel {

MaskEditor::MaskEditor(EditorModel* editor, PanelSelection* selection, QSizeF videoSize, QWidget* parent)
    : ItemEditor(QStringLiteral("Mask"),
                 QStringLiteral("Highlight dims everything except the box; Blur blurs its contents. Drag in the video "
                                "to move it."),
                 parent)
    , editor_(editor)
    , selection_(selection)
    , videoSize_(videoSize)
{
    // Highlight is only a starting choice; sync() selects the mask's real mode.
    kind_ = new FSegmented({{int(MaskMode::Highlight), QStringLiteral("Highlight")},
                            {int(MaskMode::Blur), QStringLiteral("Blur")}},
                           int(MaskMode::Highlight));
    addRow(kind_);
    connect(kind_, &FSegmented::selectionChanged, this, [this](const QVariant& value) {
        write([mode = MaskMode(value.toInt())](MaskRegion& m) {
            m.mode = mode;
            return true;
        });
    });
    addHairline();
    addRow(new SectionHeader(QStringLiteral("Position")));
    // The two calls may run in either order, as C++ leaves the order of arguments open. That is
    // harmless because makePixelField stores each field under its own enum index.
    addRow(makeFieldPair(makePixelField(QStringLiteral("Horizontal"), QStringLiteral("arrow.left.and.right"),
                                        MaskPixelField::Left),
                         makePixelField(QStringLiteral("Vertical"), QStringLiteral("arrow.up.and.down"),
                                        MaskPixelField::Top),
                         8, nullptr));
    addHairline();
    addRow(new SectionHeader(QStringLiteral("Size")));
    addRow(makeFieldPair(makePixelField(QStringLiteral("Width"), QStringLiteral("arrow.left.and.right"),
                                        MaskPixelField::Width),
                         makePixelField(QStringLiteral("Height"), QStringLiteral("arrow.up.and.down"),
                                        MaskPixelField::Height),
                         8, nullptr));
    addHairline();

    radius_ = new FSliderRow({QStringLiteral("Corner radius"), 0, 100, QStringLiteral("px"), 0, 9999.0, std::nullopt,
                              false});
    addRow(radius_);
    // The bound range is wider than the 0 to 100 of the slider and matches the 9999.0 given to the
    // row, so a radius of 250 can still be written. Blur below does the same with 150 and 500.
    bindNumber(radius_, this, 0, 9999, [this](double v) {
        write([v](MaskRegion& m) {
            m.cornerRadiusPx = v;
            return true;
        });
    });
    blur_ = new FSliderRow({QStringLiteral("Blur"), 2, 150, QStringLiteral("px"), 0, 500.0, std::nullopt, false});
    // Keeps the padded wrapper rather than blur_, so that hiding it in sync() removes the row
    // together with its spacing.
    blurRow_ = addRow(blur_);
    bindNumber(blur_, this, 2, 500, [this](double v) {
        write([v](MaskRegion& m) {
            m.blurPx = v;
            return true;
        });
    });
    feather_ = new FSliderRow({QStringLiteral("Feather"), 0, 120, QStringLiteral("px"), 0, std::nullopt, std::nullopt,
                               false});
    addRow(feather_);
    bindNumber(feather_, this, 0, 120, [this](double v) {
        write([v](MaskRegion& m) {
            m.featherPx = v;
            return true;
        });
    });

    // Closing only clears the selection and leaves the mask in the list. With no id, sync() finds
    // no mask and hides the body.
    connect(this, &ItemEditor::closeRequested, this, [this] { selection_->setMaskID(std::nullopt); });
    connect(editor_, &EditorModel::changed, this, &MaskEditor::sync);
    connect(selection_, &PanelSelection::changed, this, &MaskEditor::sync);
    sync();
}

// Looks the mask up by the selected id at the moment of writing. If the id is gone or the change
// returns false, setMasks() is not called and the model stays as it was.
template <class Change>
void MaskEditor::write(Change change)
{
    changeItem(editor_->masks(), selection_->maskID(), change,
               [this](const std::vector<MaskRegion>& masks) { editor_->setMasks(masks); });
}

FScrubField* MaskEditor::makePixelField(const QString& label, const QString& icon, MaskPixelField field)
{
    // Taken once, from the video size given at construction. For a 1920 × 1080 video, Left runs
    // from 0 to 1920 and Height from 20 to 1080.
    const auto [lower, upper] = MaskPixelBox::range(field, videoSize_);
    FScrubField* scrub = makeScrubField(label, lower, upper, 1, QStringLiteral("px"), nullptr, FFieldJoin::None, icon);
    pixels_[std::size_t(field)] = scrub;
    // Returns the result of MaskPixelBox::write, so a value it refuses also stops the list from
    // being stored.
    bindNumber(scrub, this, lower, upper, [this, field](double pixels) {
        write([this, field, pixels](MaskRegion& m) { return MaskPixelBox::write(m, field, pixels, videoSize_); });
    });
    return scrub;
}

// Stops after hiding the body when no mask matches, leaving old values in the controls; they are
// overwritten once a mask is found again. The four pixel fields must already exist, as they are
// used here without a check.
void MaskEditor::sync()
{
    const MaskRegion* mask = findItem(editor_->masks(), selection_->maskID());
    setBodyVisible(mask != nullptr);
    if (!mask)
        return;
    kind_->setSelection(int(mask->mode));
    for (MaskPixelField field :
         {MaskPixelField::Left, MaskPixelField::Top, MaskPixelField::Width, MaskPixelField::Height})
        pixels_[std::size_t(field)]->setValue(MaskPixelBox::read(*mask, field, videoSize_));
    radius_->setValue(mask->cornerRadiusPx);
    blurRow_->setVisible(mask->mode == MaskMode::Blur);
    // Shows the resolved strength, while the slider's handler writes blurPx itself.
    blur_->setValue(mask->resolvedBlurPx());
    feather_->setValue(mask->featherPx);
}

} // namespace ostrel

#include "moc_MaskEditor.cpp"
