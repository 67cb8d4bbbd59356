/*
 * Builds the Cursor, Effects and Keyboard sections and ties each control to one setting of the
 * editor model. Edits call the model's setters; its changed signal runs sync, which copies the
 * stored values back and decides what is visible. That depends on the recording as well as on the
 * settings: without a cursor track the pointer rows and the Effects section are hidden, and
 * without key presses the shortcut toggle turns inert and a note appears.
 */
#include "settingspanel/InteractionGroup.h"

#include "editor/EditorModel.h"
#include "settingspanel/PanelSection.h"
#include "settingspanel/PanelLook.h"
#include "settingspanel/ScrubFieldBinding.h"
#include "uikit/FSegmented.h"
#include "uikit/FSliderRow.h"
#include "uikit/FToggleRow.h"

#include <QLabel>
#include <QVBoxLayout>

namespace ostrel {

namespace {

// The sliders of this group differ only in label, range, suffix and decimals; the other options
// are fixed here.
FSliderRow* makeSlider(const QString& label, double lower, double upper, const QString& suffix, int decimals,
                       QWidget* parent)
{
    return new FSliderRow({label, lower, upper, suffix, decimals, std::nullopt, std::nullopt, false}, parent);
}

} // namespace

InteractionGroup::InteractionGroup(EditorModel* editor, QWidget* parent)
    : QWidget(parent)
    , editor_(editor)
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    cursor_ = new PanelSection(QStringLiteral("Cursor"), std::nullopt, true, this);
    stack->addWidget(cursor_);
    connect(cursor_, &PanelSection::switchToggled, this, [this](bool on) { editor_->setCursorVisible(on); });
    // One container for all pointer rows, so sync hides them with a single call while the
    // section's header and switch stay.
    cursorRows_ = new QWidget(cursor_);
    auto* rows = new QVBoxLayout(cursorRows_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(12);
    style_ = new FSegmented({{int(CursorStyle::Arrow), QStringLiteral("System")},
                             {int(CursorStyle::Dot), QStringLiteral("Dot")}},
                            int(editor->cursorStyle()), {}, false, cursorRows_);
    rows->addWidget(style_);
    connect(style_, &FSegmented::selectionChanged, this,
            [this](const QVariant& value) { editor_->setCursorStyle(CursorStyle(value.toInt())); });
    alwaysPointer_ = new FToggleRow(QStringLiteral("Always use pointer cursor"), editor->alwaysPointerCursor(),
                                    QStringLiteral("Keep the arrow even when text, resize or other cursors were shown."),
                                    cursorRows_);
    rows->addWidget(alwaysPointer_);
    connect(alwaysPointer_, &FToggleRow::toggled, this, [this](bool on) { editor_->setAlwaysPointerCursor(on); });
    size_ = makeSlider(QStringLiteral("Size"), 0.5, 3, QStringLiteral("x"), 1, cursorRows_);
    rows->addWidget(size_);
    // The limits are given to the slider and again to the binding, so a new range has to be
    // entered in both places.
    bindNumber(size_, this, 0.5, 3, [this](double v) { editor_->setCursorSize(v); });
    smoothing_ = makeSlider(QStringLiteral("Smoothing"), 0, 100, QStringLiteral("%"), 0, cursorRows_);
    rows->addWidget(smoothing_);
    // Shown as a percentage but stored as a fraction: 35 on the slider is stored as 0.35, and sync
    // multiplies by 100 to show it again.
    bindNumber(smoothing_, this, 0, 100, [this](double v) { editor_->setCursorSmoothing(v / 100); });
    cursor_->addRow(cursorRows_);

    effects_ = new PanelSection(QStringLiteral("Effects"), std::nullopt, false, this);
    stack->addWidget(effects_);
    clickEffect_ = new FToggleRow(QStringLiteral("Click effect"), editor->clickHighlight(), std::nullopt, effects_);
    effects_->addRow(clickEffect_);
    connect(clickEffect_, &FToggleRow::toggled, this, [this](bool on) { editor_->setClickHighlight(on); });
    hideIdle_ = new FToggleRow(QStringLiteral("Hide when idle"), editor->hideIdleCursor(), std::nullopt, effects_);
    effects_->addRow(hideIdle_);
    connect(hideIdle_, &FToggleRow::toggled, this, [this](bool on) { editor_->setHideIdleCursor(on); });
    // Has a meaning only while idle hiding is on, so sync ties its visibility to that toggle.
    hideAfter_ = makeSlider(QStringLiteral("Hide after"), 0.5, 5, QStringLiteral("s"), 1, effects_);
    effects_->addRow(hideAfter_);
    bindNumber(hideAfter_, this, 0.5, 5, [this](double v) { editor_->setHideIdleAfter(v); });
    loop_ = new FToggleRow(QStringLiteral("Loop cursor position"), editor->loopCursor(), std::nullopt, effects_);
    effects_->addRow(loop_);
    connect(loop_, &FToggleRow::toggled, this, [this](bool on) { editor_->setLoopCursor(on); });

    auto* keyboard = new PanelSection(QStringLiteral("Keyboard"), std::nullopt, false, this);
    stack->addWidget(keyboard);
    showKeys_ = new FToggleRow(QStringLiteral("Show keyboard shortcuts"), editor->showKeystrokes(), std::nullopt,
                               keyboard);
    keyboard->addRow(showKeys_);
    connect(showKeys_, &FToggleRow::toggled, this, [this](bool on) { editor_->setShowKeystrokes(on); });
    simpleKeys_ = new FToggleRow(QStringLiteral("Show simple keys"), editor->showSimpleKeys(), std::nullopt, keyboard);
    keyboard->addRow(simpleKeys_);
    connect(simpleKeys_, &FToggleRow::toggled, this, [this](bool on) { editor_->setShowSimpleKeys(on); });
    keysNote_ = makePanelNote(QStringLiteral("No keyboard shortcuts were logged in this recording. On X11 key presses "
                                             "are logged while recording without any extra permission."),
                              keyboard);
    keyboard->addRow(keysNote_);
    // Takes up the spare height, which keeps the sections packed at the top even when some are
    // hidden.
    stack->addStretch(1);

    // Connected after the last row is made, since sync uses them all; the call below then sets the
    // first state.
    connect(editor_, &EditorModel::changed, this, &InteractionGroup::sync);
    sync();
}

void InteractionGroup::sync()
{
    // A null track means there is no pointer to show, whatever the stored visibility says. Both
    // conditions have to hold for the rows to appear.
    const bool hasPointer = editor_->cursorTrack != nullptr;
    const bool showPointer = hasPointer && editor_->cursorVisible();
    // The stored visibility and the presence of a track are passed separately, so a missing track
    // does not make the setting look switched off.
    cursor_->setSwitchState(editor_->cursorVisible(), hasPointer);
    cursorRows_->setVisible(showPointer);
    style_->setSelection(int(editor_->cursorStyle()));
    // Applies to the Arrow style only. With Dot the row is hidden, but its stored value is kept
    // and still written to the toggle.
    alwaysPointer_->setVisible(editor_->cursorStyle() == CursorStyle::Arrow);
    alwaysPointer_->setOn(editor_->alwaysPointerCursor());
    size_->setValue(editor_->cursorSize());
    smoothing_->setValue(editor_->cursorSmoothing() * 100);

    // Hidden by the cursor switch too, as these effects are shown only together with the pointer
    // rows.
    effects_->setVisible(showPointer);
    clickEffect_->setOn(editor_->clickHighlight());
    hideIdle_->setOn(editor_->hideIdleCursor());
    // Sets only the row's own flag; while the Effects section is hidden the row stays off screen,
    // because Qt shows a child only inside visible parents.
    hideAfter_->setVisible(editor_->hideIdleCursor());
    hideAfter_->setValue(editor_->hideIdleAfter());
    loop_->setOn(editor_->loopCursor());

    const bool hasKeys = !editor_->keyPresses.empty();
    showKeys_->setOn(editor_->showKeystrokes());
    // Without logged keys the toggle stays in view and keeps showing the stored setting, but is
    // made inert, and the note below gives the reason.
    setPanelRowInert(showKeys_, !hasKeys);
    // Needs both logged keys and the toggle above: a project with shortcuts switched on but no key
    // presses does not show this row.
    simpleKeys_->setVisible(hasKeys && editor_->showKeystrokes());
    simpleKeys_->setOn(editor_->showSimpleKeys());
    keysNote_->setVisible(!hasKeys);
}

} // namespace ostrel

#include "moc_InteractionGroup.cpp"
