#pragma once
// The Audio look group: one section per audio track with Include, the
// microphone's sound profile and the volume in decibels; a note when the
// recording has no audio. Each edit replaces one track in the model's list.
// Main thread only.

#include "model/AudioTrackState.h"

#include <QUuid>
#include <QWidget>

#include <vector>

class QVBoxLayout;

namespace ostrel {

class EditorModel;
class FSegmented;
class FSliderRow;
class FToggleRow;
class PanelSection;

class AudioGroup : public QWidget {
    Q_OBJECT
public:
    explicit AudioGroup(EditorModel* editor, QWidget* parent = nullptr);

    struct TrackRows {
        QUuid id;
        AudioTrackKind kind;
        PanelSection* section = nullptr;
        FToggleRow* include = nullptr;
        FSegmented* profile = nullptr; // microphone only
        FSliderRow* volume = nullptr;
    };
    const std::vector<TrackRows>& tracks() const { return tracks_; }
    PanelSection* emptySection() const { return empty_; }

private:
    void rebuild();
    void sync();
    template <class Change>
    void changeTrack(const QUuid& id, Change change);

    EditorModel* editor_;
    QVBoxLayout* stack_;
    PanelSection* empty_ = nullptr;
    std::vector<TrackRows> tracks_;
};

} // namespace ostrel
