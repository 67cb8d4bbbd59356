/*
 * Edits the selected zoom segment by rewriting the model's list of segments. Each control hands
 * write a small function that sets one field, and write applies it to the segment whose id is
 * selected at that moment. Changes of the model or of the selection run sync, which refills the
 * controls, or hides the body when no segment matches. No segment is kept between calls, so an
 * edit always starts from the current list.
 */
#include "settingspanel/ZoomSegmentEditor.h"

#include "editor/EditorModel.h"
#include "settingspanel/ItemWrites.h"
#include "settingspanel/PanelLook.h"
#include "settingspanel/PanelSelection.h"
#include "settingspanel/ScrubFieldBinding.h"
#include "settingspanel/ZoomTransitionRows.h"
#include "uikit/FScrubField.h"
#include "uikit/FSegmented.h"
#include "uikit/FSliderRow.h"
#include "uikit/FToggleRow.h"
#include "uikit/FieldCaption.h"
#include "uikit/SectionHeader.h"

#include <QLabel>
#include <QVBoxLayout>

namespace ostrel {

ZoomSegmentEditor::ZoomSegmentEditor(EditorModel* editor, PanelSelection* selection, QWidget* parent)
    : ItemEditor(QStringLiteral("Camera"), std::nullopt, parent)
    , editor_(editor)
    , selection_(selection)
{
    addRow(new SectionHeader(QStringLiteral("Zoom")));
    mode_ = new FSegmented({{int(ZoomMode::Auto), QStringLiteral("Auto")},
                            {int(ZoomMode::Manual), QStringLiteral("Manual")}},
                           int(ZoomMode::Auto));
    addRow(mode_);
    connect(mode_, &FSegmented::selectionChanged, this, [this](const QVariant& value) {
        // The new value is captured by copy and only this field is assigned, so fields that were
        // absent stay absent.
        write([mode = ZoomMode(value.toInt())](ZoomSegment& s) { s.mode = mode; });
    });
    level_ = new FSliderRow({QStringLiteral("Level"), 1, 3, QStringLiteral("x"), 1, std::nullopt, std::nullopt, false});
    addRow(level_);
    bindNumber(level_, this, 1, 3, [this](double v) { write([v](ZoomSegment& s) { s.level = v; }); });

    focusGroup_ = new QWidget;
    auto* focus = new QVBoxLayout(focusGroup_);
    focus->setContentsMargins(0, 0, 0, 0);
    focus->setSpacing(8);
    // The range reaches half a unit past 0 and 1 on both sides: -0.5 reads as -50 % and 1.5 as 150
    // %.
    focusX_ = makeScrubField(QString(), -0.5, 1.5, 100, QStringLiteral("%"), focusGroup_, FFieldJoin::Leading,
                             QStringLiteral("arrow.left.and.right"));
    focusY_ = makeScrubField(QString(), -0.5, 1.5, 100, QStringLiteral("%"), focusGroup_, FFieldJoin::Trailing,
                             QStringLiteral("arrow.up.and.down"));
    focusFields_ = makeCaptionedRow(QStringLiteral("Focus"), makeFieldPair(focusX_, focusY_, 1, focusGroup_),
                                    focusGroup_);
    focus->addWidget(focusFields_);
    panningNote_ = makePanelNote(QStringLiteral("Panning requires zoom above 1x."), focusGroup_);
    focus->addWidget(panningNote_);
    // From here on focusGroup_ is the widget addRow returns, since that is the one sync has to
    // show and hide.
    focusGroup_ = addRow(focusGroup_);
    bindNumber(focusX_, this, -0.5, 1.5, [this](double v) { write([v](ZoomSegment& s) { s.focusX = v; }); });
    bindNumber(focusY_, this, -0.5, 1.5, [this](double v) { write([v](ZoomSegment& s) { s.focusY = v; }); });

    addHairline(2);
    addRow(new SectionHeader(QStringLiteral("Zoom in")));
    in_ = new ZoomTransitionRows;
    addRow(in_);
    connect(in_, &ZoomTransitionRows::kindEdited, this,
            [this](ZoomAnim kind) { write([kind](ZoomSegment& s) { s.inAnim = kind; }); });
    connect(in_, &ZoomTransitionRows::curveEdited, this,
            [this](const BezierCurve& curve) { write([curve](ZoomSegment& s) { s.inBezier = curve; }); });
    connect(in_, &ZoomTransitionRows::durationEdited, this,
            [this](double seconds) { write([seconds](ZoomSegment& s) { s.inDuration = seconds; }); });

    addHairline();
    addRow(new SectionHeader(QStringLiteral("Zoom out")));
    // Starts on, which is also how sync shows a segment with no stored choice.
    match_ = new FToggleRow(QStringLiteral("Match zoom in"), true);
    addRow(match_);
    connect(match_, &FToggleRow::toggled, this, [this](bool on) { write([on](ZoomSegment& s) { s.outMatchesIn = on; }); });
    out_ = new ZoomTransitionRows;
    // The row is kept apart from out_ because sync hides the whole row, not just the controls in
    // it.
    outRow_ = addRow(out_);
    connect(out_, &ZoomTransitionRows::kindEdited, this,
            [this](ZoomAnim kind) { write([kind](ZoomSegment& s) { s.outAnim = kind; }); });
    connect(out_, &ZoomTransitionRows::curveEdited, this,
            [this](const BezierCurve& curve) { write([curve](ZoomSegment& s) { s.outBezier = curve; }); });
    connect(out_, &ZoomTransitionRows::durationEdited, this,
            [this](double seconds) { write([seconds](ZoomSegment& s) { s.outDuration = seconds; }); });

    // Closing only clears the selected id; the body is hidden by sync when the selection reports
    // its change.
    connect(this, &ItemEditor::closeRequested, this, [this] { selection_->setZoomSegmentID(std::nullopt); });
    connect(editor_, &EditorModel::changed, this, &ZoomSegmentEditor::sync);
    connect(selection_, &PanelSelection::changed, this, &ZoomSegmentEditor::sync);
    sync();
}

// The template can be defined here and not in the header because it is private and its calls are
// all in this file.
template <class Change>
void ZoomSegmentEditor::write(Change change)
{
    // The list and the id are read at the time of the edit, and the result goes back through
    // setZoomSegments as a whole list.
    changeItem(editor_->zoomSegments(), selection_->zoomSegmentID(), change,
               [this](const std::vector<ZoomSegment>& segments) { editor_->setZoomSegments(segments); });
}

void ZoomSegmentEditor::sync()
{
    // The pointer is for this call only; a later edit replaces the list, so it must not be stored
    // in a member.
    const ZoomSegment* segment = findItem(editor_->zoomSegments(), selection_->zoomSegmentID());
    setBodyVisible(segment != nullptr);
    if (!segment)
        return;
    mode_->setSelection(int(segment->resolvedMode()));
    // Without a cursor track the mode choice is inert.
    setPanelRowInert(mode_, editor_->cursorTrack == nullptr);
    // An absent level shows the automatic one without storing it.
    level_->setValue(segment->level.value_or(editor_->autoZoomLevel()));
    // Tests the stored mode, not the resolved one shown above, so the focus fields appear only
    // when Manual itself is stored.
    focusGroup_->setVisible(segment->mode == ZoomMode::Manual);
    // Panning needs a stored level above 1.01: at 1 the fields are inert and the note shows, at
    // 1.2 the fields work and the note is hidden. An absent level counts as unable to pan.
    const bool canPan = segment->level && *segment->level > 1.01;
    setPanelRowInert(focusFields_, !canPan);
    panningNote_->setVisible(!canPan);
    focusX_->setValue(segment->resolvedFocusX());
    focusY_->setValue(segment->resolvedFocusY());
    in_->showTransition(segment->inAnim, segment->inDuration, segment->inBezier);
    match_->setOn(segment->outMatchesIn.value_or(true));
    // Compares the optional with false on purpose: an absent value is not equal to false, so the
    // row stays hidden, matching the default of true above. Writing !segment->outMatchesIn would
    // test for absence instead.
    outRow_->setVisible(segment->outMatchesIn == false);
    out_->showTransition(segment->outAnim, segment->outDuration, segment->outBezier);
}

} // namespace ostrel

#include "moc_ZoomSegmentEditor.cpp"
