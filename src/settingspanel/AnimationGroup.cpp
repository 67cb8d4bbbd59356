/*
 * Stacks the sections for zoom, intro, outro and motion blur, and ties them to one editor model.
 * An edit goes from a control straight to a setter of the model. The model's changed signal then
 * brings control back to sync(), which refreshes the whole group, so the controls show what the
 * model holds and not merely what was clicked.
 */
#include "settingspanel/AnimationGroup.h"

#include "editor/EditorModel.h"
#include "settingspanel/AnimEffectRows.h"
#include "settingspanel/PanelSection.h"
#include "uikit/FToggleRow.h"

#include <QVBoxLayout>

namespace ostrel {

// The accessors of one effect's five properties, by their name stems.
#define OSTREL_EFFECT_BINDING(editor, stem, Stem)                                                                            \
    AnimEffectRows::Binding                                                                                            \
    {                                                                                                                  \
        [editor] { return editor->stem##Animation(); },                                                                \
            [editor](CardAnimationType v) { editor->set##Stem##Animation(v); },                                         \
            [editor] { return editor->stem##Direction(); },                                                            \
            [editor](SlideDirection v) { editor->set##Stem##Direction(v); },                                            \
            [editor] { return editor->stem##Easing(); }, [editor](CardEasing v) { editor->set##Stem##Easing(v); },     \
            [editor] { return editor->stem##Bezier(); },                                                               \
            [editor](const BezierCurve& v) { editor->set##Stem##Bezier(v); },                                           \
            [editor] { return editor->stem##Duration(); }, [editor](double v) { editor->set##Stem##Duration(v); }      \
    }

AnimationGroup::AnimationGroup(EditorModel* editor, QWidget* parent)
    : QWidget(parent)
    , editor_(editor)
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    // The section is created first because the toggle row takes it as its parent.
    auto* animation = new PanelSection(QStringLiteral("Animation"), std::nullopt, false, this);
    zoomTrack_ = new FToggleRow(QStringLiteral("Zoom track"), editor->autoZoomEnabled(),
                                QStringLiteral("Add a zoom track to zoom and pan."), animation);
    animation->addRow(zoomTrack_);
    connect(zoomTrack_, &FToggleRow::toggled, this, [this](bool on) { editor_->setAutoZoomEnabled(on); });
    stack->addWidget(animation);

    auto* intro = new PanelSection(QStringLiteral("Intro"), std::nullopt, false, this);
    // The macro needs the stem in two spellings because token pasting can't change case: enter
    // gives enterAnimation() and Enter gives setEnterAnimation(). Its lambdas fill Binding by
    // position, so their order must match the order of the struct's fields. They hold the bare
    // editor pointer, so the editor has to outlive these rows.
    intro_ = new AnimEffectRows(OSTREL_EFFECT_BINDING(editor, enter, Enter), true, intro);
    intro->addRow(intro_);
    stack->addWidget(intro);

    auto* outro = new PanelSection(QStringLiteral("Outro"), std::nullopt, false, this);
    // False makes the direction arrows point to the side that is named, where the intro's arrows
    // point away from it.
    outro_ = new AnimEffectRows(OSTREL_EFFECT_BINDING(editor, exit, Exit), false, outro);
    outro->addRow(outro_);
    stack->addWidget(outro);

    // This section gets no rows; its value is edited through the section's own switch.
    motionBlur_ = new PanelSection(QStringLiteral("Motion blur"), std::nullopt, true, this);
    connect(motionBlur_, &PanelSection::switchToggled, this, [this](bool on) { editor_->setMotionBlur(on); });
    stack->addWidget(motionBlur_);
    // The stretch takes up the spare height, which keeps the sections together at the top.
    stack->addStretch(1);

    connect(editor_, &EditorModel::changed, this, &AnimationGroup::sync);
    sync();
}

#undef OSTREL_EFFECT_BINDING

// AnimEffectRows doesn't listen to the model itself, so both effects depend on being refreshed
// from here.
void AnimationGroup::sync()
{
    zoomTrack_->setOn(editor_->autoZoomEnabled());
    intro_->sync();
    outro_->sync();
    motionBlur_->setSwitchState(editor_->motionBlur(), true);
}

} // namespace ostrel

#include "moc_AnimationGroup.cpp"
