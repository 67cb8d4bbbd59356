/*
 * Shows one transition's kind, curve and duration, and passes edits on as signals without storing
 * them. showTransition fills the controls and keeps the curve in shownCurve_, which the dropdown's
 * glyph painter reads when it draws the Custom entry.
 */
#include "settingspanel/ZoomTransitionRows.h"

#include "settingspanel/AnimationControls.h"
#include "settingspanel/PanelLook.h"
#include "settingspanel/StoredRange.h"
#include "uikit/FBezierEditor.h"
#include "uikit/FDropdown.h"
#include "uikit/FSliderRow.h"
#include "uikit/IconSet.h"

#include <QPainter>
#include <QVBoxLayout>

namespace ostrel {

ZoomTransitionRows::ZoomTransitionRows(QWidget* parent)
    : QWidget(parent)
{
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(12);

    // Captures this and not a curve, so each painting uses the curve last given to showTransition.
    const auto glyph = [this](QPainter& painter, const QRectF& rect, const QVariant& value, bool selected) {
        const auto kind = ZoomAnim(value.toInt());
        if (kind == ZoomAnim::Custom) {
            paintEasingGlyph(painter, rect, CardEasing::Custom, shownCurve_, selected);
            return;
        }
        const QString symbol = kind == ZoomAnim::Instant ? QStringLiteral("bolt.fill")
                                                         : QStringLiteral("point.topleft.down.curvedto.point.bottomright.up");
        // The symbol is already chosen, so the inner function ignores the value it is given.
        symbolGlyphs([symbol](const QVariant&) { return symbol; })(painter, rect, value, selected);
    };
    kind_ = new FDropdown({{{int(ZoomAnim::Smooth), QStringLiteral("Smooth")},
                            {int(ZoomAnim::Instant), QStringLiteral("Instant")},
                            {int(ZoomAnim::Custom), QStringLiteral("Custom")}}},
                          int(ZoomAnim::Smooth), glyph);
    rows->addWidget(makeCaptionedRow(QStringLiteral("Animation"), kind_, this));
    connect(kind_, &FDropdown::selectionChanged, this,
            [this](const QVariant& value) { emit kindEdited(ZoomAnim(value.toInt())); });

    curve_ = new FBezierEditor(handlesOf(defaultZoomCurve), this);
    rows->addWidget(curve_);
    // The curve editor works in handles and the model in BezierCurve; curveOf converts here and
    // handlesOf on the way back.
    connect(curve_, &FBezierEditor::curveEdited, this,
            [this](const BezierHandles& handles) { emit curveEdited(curveOf(handles)); });

    duration_ = new FSliderRow({QStringLiteral("Duration"), 0.1, 2, QStringLiteral("s"), 2, std::nullopt, 0.05, false},
                               this);
    rows->addWidget(duration_);
    connect(duration_, &FSliderRow::valueEdited, this, [this](double seconds) {
        // Holds the duration to 0.1 to 2 seconds: 2.5 goes out as 2, and NaN sends no signal.
        if (const auto stored = storedWithin(seconds, 0.1, 2))
            emit durationEdited(*stored);
    });
}

void ZoomTransitionRows::showTransition(std::optional<ZoomAnim> kind, std::optional<double> seconds,
                              std::optional<BezierCurve> curve)
{
    const ZoomAnim shownKind = kind.value_or(ZoomAnim::Smooth);
    // Set before the dropdown is touched, because its painter reads this member.
    shownCurve_ = curve.value_or(defaultZoomCurve);
    kind_->setSelection(int(shownKind));
    // The explicit repaint is for a changed curve under an unchanged kind: the selection is then
    // the same, yet the Custom glyph must be redrawn.
    kind_->update();
    curve_->setVisible(shownKind == ZoomAnim::Custom);
    curve_->setCurve(handlesOf(shownCurve_));
    // Instant has no duration to edit; the value is still set below, ready for a change of kind.
    duration_->setVisible(shownKind != ZoomAnim::Instant);
    duration_->setValue(seconds.value_or(defaultZoomTransitionSeconds));
}

} // namespace ostrel

#include "moc_ZoomTransitionRows.cpp"
