/*
 * Shows the model's layout settings as four stacked sections and keeps the two in step. Data runs
 * in a loop: a control's handler writes to EditorModel, the model's changed signal runs sync(),
 * and sync() copies the model back into the controls. The handlers never touch other controls, so
 * effects of one setting on another, such as the custom ratio row appearing, are worked out in
 * sync() alone. The build methods have to run before the first sync(), which uses the controls
 * they create.
 */
#include "settingspanel/LayoutGroup.h"

#include "editor/EditorModel.h"
#include "settingspanel/BackgroundSection.h"
#include "settingspanel/CornerStyleButton.h"
#include "settingspanel/PanelSection.h"
#include "settingspanel/PanelLook.h"
#include "settingspanel/PositionFreedom.h"
#include "settingspanel/ScrubFieldBinding.h"
#include "settingspanel/ShadowTint.h"
#include "uikit/ColorRow.h"
#include "uikit/FScrubField.h"
#include "uikit/FSegmented.h"
#include "uikit/FSwitch.h"
#include "uikit/FieldCaption.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace ostrel {

namespace {

// Factors from the stored fraction to the percentage shown, chosen so that the end of the range
// reads 100 %. An offset of 0.03 shows as 0.03 × 100 / 0.06 = 50 %, and a spread of 0.03 as 100 %.
// Changing a range limit below means changing its factor too.
constexpr double shadowOffsetScale = 100.0 / 0.06;
constexpr double shadowSpreadScale = 100.0 / 0.03;

// A caption above a joined pair of fields.
QWidget* makeCaptionedPair(const QString& caption, QWidget* first, QWidget* second, QWidget* parent)
{
    return makeCaptionedRow(caption, makeFieldPair(first, second, 1, parent), parent);
}

} // namespace

LayoutGroup::LayoutGroup(EditorModel* editor, QSizeF videoSize, QWidget* parent)
    : QWidget(parent)
    , editor_(editor)
    , videoSize_(videoSize)
    , background_(new BackgroundSection(editor, this))
{
    // Has to exist before the build methods run, since they add their sections through layout().
    // Their call order is the order of the sections on screen.
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(background_);
    buildFormat();
    buildFrame();
    buildShadow();
    stack->addStretch(1);
    connect(editor_, &EditorModel::changed, this, &LayoutGroup::sync);
    // The signal only reports later changes, so the first fill is done by hand. Several fields get
    // no value when they are built and depend on this call.
    sync();
}

void LayoutGroup::buildFormat()
{
    auto* section = new PanelSection(QStringLiteral("Format"), std::nullopt, false, this);
    layout()->addWidget(section);
    section->content()->setSpacing(8);
    // Each segment is identified by the integer of its OutputAspect. The handler below casts it
    // back, and sync() selects by the same integer, so no separate table is needed.
    aspect_ = new FSegmented({{int(OutputAspect::Auto), QStringLiteral("Auto")},
                              {int(OutputAspect::R16_9), QStringLiteral("16:9")},
                              {int(OutputAspect::R4_5), QStringLiteral("4:5")},
                              {int(OutputAspect::R1_1), QStringLiteral("1:1")},
                              {int(OutputAspect::R9_16), QStringLiteral("9:16")},
                              {int(OutputAspect::Custom), QStringLiteral("Custom")}},
                             int(editor_->outputAspect()), {}, false, section);
    section->addRow(aspect_);
    connect(aspect_, &FSegmented::selectionChanged, this,
            [this](const QVariant& value) { editor_->setOutputAspect(OutputAspect(value.toInt())); });

    customW_ = makeScrubField(QString(), 1, 99, 1, QString(), section, FFieldJoin::Leading,
                         QStringLiteral("arrow.left.and.right"));
    customH_ = makeScrubField(QString(), 1, 99, 1, QString(), section, FFieldJoin::Trailing,
                         QStringLiteral("arrow.up.and.down"));
    customRow_ = makeCaptionedPair(QStringLiteral("Aspect ratio"), customW_, customH_, section);
    section->addRow(customRow_);
    // The limits repeat those given to makeScrubField above. Here and in the other sections the
    // two pairs have to be changed together, or the field and its binding would disagree on the
    // range.
    bindNumber(customW_, this, 1, 99, [this](double v) { editor_->setCustomAspectW(v); });
    bindNumber(customH_, this, 1, 99, [this](double v) { editor_->setCustomAspectH(v); });
}

void LayoutGroup::buildFrame()
{
    auto* section = new PanelSection(QStringLiteral("Frame"), std::nullopt, false, this);
    layout()->addWidget(section);

    // Stored as a fraction and shown times 100, so the upper limit 0.25 reads 25 %.
    padding_ = makeScrubField(QStringLiteral("Padding"), 0, 0.25, 100, QStringLiteral("%"), section);
    // Created ahead of the radius field because it is handed to that field as its last argument.
    cornerStyle_ = new CornerStyleButton(editor_->continuousCorners());
    radius_ = makeScrubField(QStringLiteral("Corner radius"), 0, 400, 1, QStringLiteral("px"), section, FFieldJoin::None,
                        QString(), std::nullopt, cornerStyle_);
    section->addRow(makeFieldPair(padding_, radius_, 8, section));
    bindNumber(padding_, this, 0, 0.25, [this](double v) { editor_->setPaddingFraction(v); });
    bindNumber(radius_, this, 0, 400, [this](double v) { editor_->setCornerRadiusPx(v); });
    connect(cornerStyle_, &CornerStyleButton::flipped, this, [this](bool on) { editor_->setContinuousCorners(on); });

    inset_ = makeScrubField(QStringLiteral("Inset"), -250, 250, 1, QStringLiteral("px"), section);
    frameColor_ = new ColorRow(QStringLiteral("Color"), editor_->frameColor(), true, FFieldJoin::None, section);
    section->addRow(makeFieldPair(inset_, frameColor_, 8, section));
    bindNumber(inset_, this, -250, 250, [this](double v) { editor_->setInsetPx(v); });
    connect(frameColor_, &ColorRow::colorChanged, this, [this](const QColor& c) { editor_->setFrameColor(c); });

    // The range is in fractions as well: ±1.5 reads ±150 %. The two fields are separate widgets
    // inside one captioned row, which lets sync() disable one axis without the other.
    positionX_ = makeScrubField(QString(), -1.5, 1.5, 100, QStringLiteral("%"), section, FFieldJoin::Leading,
                           QStringLiteral("arrow.left.and.right"));
    positionY_ = makeScrubField(QString(), -1.5, 1.5, 100, QStringLiteral("%"), section, FFieldJoin::Trailing,
                           QStringLiteral("arrow.up.and.down"));
    section->addRow(makeCaptionedPair(QStringLiteral("Position"), positionX_, positionY_, section));
    bindNumber(positionX_, this, -1.5, 1.5, [this](double v) { editor_->setPositionX(v); });
    bindNumber(positionY_, this, -1.5, 1.5, [this](double v) { editor_->setPositionY(v); });
}

void LayoutGroup::buildShadow()
{
    shadow_ = new PanelSection(QStringLiteral("Shadow"), std::nullopt, true, this);
    layout()->addWidget(shadow_);
    connect(shadow_, &PanelSection::switchToggled, this, [this](bool on) { editor_->setShadowOn(on); });

    // One container holds the shadow controls, so sync() can make them inert together with a
    // single call while the section's switch stays usable.
    shadowRows_ = new QWidget(shadow_);
    auto* rows = new QVBoxLayout(shadowRows_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(12);
    shadowX_ = makeScrubField(QString(), -0.06, 0.06, shadowOffsetScale, QStringLiteral("%"), shadowRows_,
                         FFieldJoin::Leading, QStringLiteral("arrow.left.and.right"));
    shadowY_ = makeScrubField(QString(), -0.06, 0.06, shadowOffsetScale, QStringLiteral("%"), shadowRows_,
                         FFieldJoin::Trailing, QStringLiteral("arrow.up.and.down"));
    rows->addWidget(makeCaptionedPair(QStringLiteral("Position"), shadowX_, shadowY_, shadowRows_));
    // The factor follows the same rule as the offset and spread scales: 0.08 × 1250 = 100 %.
    shadowBlur_ = makeScrubField(QStringLiteral("Blur"), 0, 0.08, 1250, QStringLiteral("%"), shadowRows_);
    shadowSpread_ = makeScrubField(QStringLiteral("Spread"), -0.03, 0.03, shadowSpreadScale, QStringLiteral("%"),
                              shadowRows_);
    rows->addWidget(makeFieldPair(shadowBlur_, shadowSpread_, 8, shadowRows_));
    shadowColor_ = new ColorRow(QStringLiteral("Color"),
                                shadowTintColor(editor_->shadowColorHex(), editor_->shadowOpacity()), true,
                                FFieldJoin::None, shadowRows_);
    rows->addWidget(shadowColor_);
    shadow_->addRow(shadowRows_);

    bindNumber(shadowX_, this, -0.06, 0.06, [this](double v) { editor_->setShadowOffsetX(v); });
    bindNumber(shadowY_, this, -0.06, 0.06, [this](double v) { editor_->setShadowOffsetY(v); });
    bindNumber(shadowBlur_, this, 0, 0.08, [this](double v) { editor_->setShadowSoftnessFraction(v); });
    bindNumber(shadowSpread_, this, -0.03, 0.03, [this](double v) { editor_->setShadowSpread(v); });
    connect(shadowColor_, &ColorRow::colorChanged, this, [this](const QColor& color) {
        // One colour control stands for two model properties, the hex colour and the opacity. Both
        // parts are taken from the picked colour before the first write, so a sync() that runs
        // between the two writes cannot change the opacity still to be stored.
        const ShadowTint tint = shadowTintFrom(color);
        editor_->setShadowColorHex(tint.hex);
        editor_->setShadowOpacity(tint.opacity);
    });
}

// Refreshes the whole group from the model on each change, whichever control or other code caused
// it. It does not ask what changed, so a new control needs a line here or it will go stale when
// its property is set elsewhere.
void LayoutGroup::sync()
{
    aspect_->setSelection(int(editor_->outputAspect()));
    // Only visibility depends on the aspect. The two numbers below are refreshed even while the
    // row is hidden, so they are current when Custom is chosen.
    customRow_->setVisible(editor_->outputAspect() == OutputAspect::Custom);
    customW_->setValue(editor_->customAspectW());
    customH_->setValue(editor_->customAspectH());

    padding_->setValue(editor_->paddingFraction());
    radius_->setValue(editor_->cornerRadiusPx());
    cornerStyle_->setOn(editor_->continuousCorners());
    inset_->setValue(editor_->insetPx());
    frameColor_->setColor(editor_->frameColor());
    positionX_->setValue(editor_->positionX());
    positionY_->setValue(editor_->positionY());
    // Worked out again on each change because it depends on the model as well as on the video
    // size, which is fixed at construction. Each axis is judged separately, and an inert field
    // still shows its stored position.
    const PositionFreedom freedom = positionFreedom(*editor_, videoSize_);
    setPanelRowInert(positionX_, !freedom.x);
    setPanelRowInert(positionY_, !freedom.y);

    shadow_->setSwitchState(editor_->shadowOn(), true);
    // Switching the shadow off leaves its settings in the model. The rows go inert but are still
    // refreshed below, so the old look is there when the shadow is switched on again.
    setPanelRowInert(shadowRows_, !editor_->shadowOn());
    shadowX_->setValue(editor_->shadowOffsetX());
    shadowY_->setValue(editor_->shadowOffsetY());
    shadowBlur_->setValue(editor_->shadowSoftnessFraction());
    shadowSpread_->setValue(editor_->shadowSpread());
    shadowColor_->setColor(shadowTintColor(editor_->shadowColorHex(), editor_->shadowOpacity()));
}

} // namespace ostrel

#include "moc_LayoutGroup.cpp"
