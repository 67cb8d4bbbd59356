#pragma once
// The Animation look group: the zoom track switch, the intro and outro
// effects of the video card and motion blur. Main thread only.

#include <QWidget>

namespace ostrel {

class AnimEffectRows;
class EditorModel;
class FToggleRow;
class PanelSection;

class AnimationGroup : public QWidget {
    Q_OBJECT
public:
    explicit AnimationGroup(EditorModel* editor, QWidget* parent = nullptr);

    FToggleRow* zoomTrack() const { return zoomTrack_; }
    AnimEffectRows* intro() const { return intro_; }
    AnimEffectRows* outro() const { return outro_; }
    PanelSection* motionBlur() const { return motionBlur_; }

private:
    void sync();

    EditorModel* editor_;
    FToggleRow* zoomTrack_;
    AnimEffectRows* intro_;
    AnimEffectRows* outro_;
    PanelSection* motionBlur_;
};

} // namespace ostrel
