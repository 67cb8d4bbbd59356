/*
 * Builds the camera controls once and keeps them matched to the editor model in both directions.
 * The constructor lays out the rows and connects each control to a model setter; sync copies the
 * model's values back into the controls and decides which of them are visible. sync runs at the
 * end of construction and again whenever the model reports a change, so the model stays the one
 * source of what is shown. The model is held as a plain pointer and is not owned here.
 */
#include "settingspanel/WebcamGroup.h"

#include "editor/EditorModel.h"
#include "settingspanel/CameraRadiusLimit.h"
#include "settingspanel/CornerStyleButton.h"
#include "settingspanel/PanelSection.h"
#include "settingspanel/PanelLook.h"
#include "settingspanel/ScrubFieldBinding.h"
#include "uikit/FScrubField.h"
#include "uikit/FSegmented.h"
#include "uikit/FSliderRow.h"
#include "uikit/FToggleRow.h"
#include "uikit/NumberEntryBox.h"

#include <QLabel>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace ostrel {

namespace {

// Takes a stored offset to percent: 0.06 × this is 100, so the ends of the range read as ±100 %
// and 0.03 reads as 50 %.
constexpr double offsetScale = 100.0 / 0.06;

} // namespace

WebcamGroup::WebcamGroup(EditorModel* editor, QWidget* parent)
    : QWidget(parent)
    , editor_(editor)
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto* webcam = new PanelSection(QStringLiteral("Webcam"), std::nullopt, false, this);
    stack->addWidget(webcam);
    note_ = makePanelNote(QStringLiteral("No camera recording in this project. Pick a camera in the capture module to "
                                         "record it alongside the screen."),
                          webcam);
    webcam->addRow(note_);
    show_ = new FToggleRow(QStringLiteral("Show camera"), editor->cameraOn(), std::nullopt, webcam);
    webcam->addRow(show_);
    connect(show_, &FToggleRow::toggled, this, [this](bool on) { editor_->setCameraOn(on); });

    // The rows sit in a widget of their own so that sync can hide them together while the show
    // toggle above them stays.
    rows_ = new QWidget(webcam);
    auto* rows = new QVBoxLayout(rows_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(12);
    // The option values are the enum's integers, so the handler below can cast the chosen one
    // straight back to CameraShape.
    shape_ = new FSegmented({{int(CameraShape::Original), QStringLiteral("Auto")},
                             {int(CameraShape::Square), QStringLiteral("1:1")},
                             {int(CameraShape::Portrait), QStringLiteral("9:16")},
                             {int(CameraShape::Landscape), QStringLiteral("16:9")}},
                            int(editor->cameraShape()), {}, false, rows_);
    rows->addWidget(shape_);
    connect(shape_, &FSegmented::selectionChanged, this,
            [this](const QVariant& value) { editor_->setCameraShape(CameraShape(value.toInt())); });
    size_ = new FSliderRow({QStringLiteral("Size"), 10, 45, QStringLiteral("%"), 0, std::nullopt, std::nullopt, false},
                           rows_);
    rows->addWidget(size_);
    // The slider works in percent and the model in a fraction: 30 is stored as 0.3, and sync
    // multiplies by 100 on the way back. Both places must change together.
    bindNumber(size_, this, 10, 45, [this](double v) { editor_->setCameraSize(v / 100); });
    padding_ = makeScrubField(QStringLiteral("Padding"), 0, 200, 1, QStringLiteral("px"), rows_, FFieldJoin::None, {}, 500.0);
    cornerStyle_ = new CornerStyleButton(editor->cameraContinuousCorners());
    radius_ = makeScrubField(QStringLiteral("Corner radius"), 0, 108, 1, QStringLiteral("px"), rows_, FFieldJoin::None, {},
                        std::nullopt, cornerStyle_);
    rows->addWidget(makeFieldPair(padding_, radius_, 8, rows_));
    // Padding is bound up to 500, the same limit the field was given as its last argument,
    // although its main range ends at 200.
    bindNumber(padding_, this, 0, 500, [this](double v) { editor_->setCameraPadding(v); });
    // The radius has no fixed upper bound, so it is not bound like the others: its limit depends
    // on the camera's size, shape and aspect and is worked out anew for each edit. With a limit of
    // 80, an edit to 100 stores 80; if the limit is NaN or below 0, nothing is written.
    connect(radius_, &FScrubField::valueEdited, this, [this](double value) {
        const double maximum = maximumCameraRadiusPx(editor_->cameraSize(), editor_->cameraShape(),
                                                     editor_->cameraAspect);
        if (const auto stored = storedWithin(value, 0, maximum))
            editor_->setCameraRadiusPx(*stored);
    });
    connect(cornerStyle_, &CornerStyleButton::flipped, this,
            [this](bool on) { editor_->setCameraContinuousCorners(on); });
    mirror_ = new FToggleRow(QStringLiteral("Mirrored"), editor->cameraMirror(), std::nullopt, rows_);
    rows->addWidget(mirror_);
    connect(mirror_, &FToggleRow::toggled, this, [this](bool on) { editor_->setCameraMirror(on); });
    webcam->addRow(rows_);

    shadow_ = new PanelSection(QStringLiteral("Shadow"), std::nullopt, false, this);
    stack->addWidget(shadow_);
    strength_ = makeScrubField(QStringLiteral("Strength"), 0, 1, 100, QStringLiteral("%"), shadow_);
    // 0.08 × 1250 is 100, so the softest shadow reads as 100 %.
    softness_ = makeScrubField(QStringLiteral("Softness"), 0, 0.08, 1250, QStringLiteral("%"), shadow_);
    shadow_->addRow(makeFieldPair(strength_, softness_, 8, shadow_));
    offsetX_ = makeScrubField(QString(), -0.06, 0.06, offsetScale, QStringLiteral("%"), shadow_, FFieldJoin::Leading,
                         QStringLiteral("arrow.left.and.right"));
    offsetY_ = makeScrubField(QString(), -0.06, 0.06, offsetScale, QStringLiteral("%"), shadow_, FFieldJoin::Trailing,
                         QStringLiteral("arrow.up.and.down"));
    shadow_->addRow(makeCaptionedRow(QStringLiteral("Offset"), makeFieldPair(offsetX_, offsetY_, 1, shadow_), shadow_));
    bindNumber(strength_, this, 0, 1, [this](double v) { editor_->setCameraShadowOpacity(v); });
    bindNumber(softness_, this, 0, 0.08, [this](double v) { editor_->setCameraShadowSoftness(v); });
    bindNumber(offsetX_, this, -0.06, 0.06, [this](double v) { editor_->setCameraShadowX(v); });
    bindNumber(offsetY_, this, -0.06, 0.06, [this](double v) { editor_->setCameraShadowY(v); });
    stack->addStretch(1);

    // Connected last, followed by a first sync, because sync uses the controls created above and
    // they must all exist by then.
    connect(editor_, &EditorModel::changed, this, &WebcamGroup::sync);
    sync();
}

// Copies the model into the controls. Hidden controls are filled as well, so they are already
// current when they appear.
void WebcamGroup::sync()
{
    const bool hasCamera = !editor_->cameraPath.isEmpty();
    const bool on = editor_->cameraOn();
    note_->setVisible(!hasCamera);
    // The toggle depends only on there being a recording, not on the camera being on; otherwise a
    // camera switched off could not be switched on again here.
    show_->setVisible(hasCamera);
    show_->setOn(on);
    rows_->setVisible(hasCamera && on);
    shape_->setSelection(int(editor_->cameraShape()));
    size_->setValue(editor_->cameraSize() * 100);
    padding_->setValue(editor_->cameraPadding());
    // Only the upper limit is changed in a copy of the field's rules, and the copy is set only
    // when it differs. This comes before setValue so that the radius meets the limit of the
    // current size and shape, not the previous one.
    NumberFieldRules rules = radius_->box()->rules();
    rules.upper = maximumCameraRadiusPx(editor_->cameraSize(), editor_->cameraShape(), editor_->cameraAspect);
    if (!(rules == radius_->box()->rules()))
        radius_->box()->setRules(rules);
    radius_->setValue(editor_->cameraRadiusPx());
    cornerStyle_->setOn(editor_->cameraContinuousCorners());
    mirror_->setOn(editor_->cameraMirror());

    shadow_->setVisible(hasCamera && on);
    strength_->setValue(editor_->cameraShadowOpacity());
    softness_->setValue(editor_->cameraShadowSoftness());
    offsetX_->setValue(editor_->cameraShadowX());
    offsetY_->setValue(editor_->cameraShadowY());
}

} // namespace ostrel

#include "moc_WebcamGroup.cpp"
