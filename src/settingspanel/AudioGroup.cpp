/*
 * Shows one section of controls per audio track, or a note when there are none. Each model change
 * leads to sync(), which rebuilds the sections only when the tracks themselves differ and
 * otherwise just updates values. Edits go through changeTrack(), which finds the track by id, so a
 * handler doesn't depend on the track's place in the list.
 */
#include "settingspanel/AudioGroup.h"

#include "editor/AudioTrack.h"
#include "editor/EditorModel.h"
#include "settingspanel/PanelSection.h"
#include "settingspanel/PanelLook.h"
#include "settingspanel/StoredRange.h"
#include "settingspanel/VolumeDecibels.h"
#include "uikit/FSegmented.h"
#include "uikit/FSliderRow.h"
#include "uikit/FToggleRow.h"

#include <QLabel>
#include <QVBoxLayout>

namespace ostrel {

namespace {

// Compares ids and kinds in order, so a reordered list also counts as different. Kind matters
// because it sets the title and whether there is a profile row. Mute, profile and volume are left
// out: editing them doesn't by itself cause a rebuild, which would delete the control that is
// sending the signal.
bool sameTracks(const std::vector<AudioTrack>& tracks, const std::vector<AudioGroup::TrackRows>& rows)
{
    if (tracks.size() != rows.size())
        return false;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        if (tracks[i].id != rows[i].id || tracks[i].kind != rows[i].kind)
            return false;
    }
    return true;
}

} // namespace

AudioGroup::AudioGroup(EditorModel* editor, QWidget* parent)
    : QWidget(parent)
    , editor_(editor)
    , stack_(new QVBoxLayout(this))
{
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(0);
    // The stretch stays last; sections are inserted at indexes before it.
    stack_->addStretch(1);
    connect(editor_, &EditorModel::changed, this, &AudioGroup::sync);
    sync();
}

// Changes the first match in a copy of the list and hands the whole copy to the editor. If the id
// is no longer there, nothing is written.
template <class Change>
void AudioGroup::changeTrack(const QUuid& id, Change change)
{
    std::vector<AudioTrack> tracks = editor_->audioTracks();
    for (AudioTrack& track : tracks) {
        if (track.id == id) {
            change(track);
            editor_->setAudioTracks(tracks);
            return;
        }
    }
}

void AudioGroup::rebuild()
{
    delete empty_;
    // The null tells sync() that no note is showing; deleting a null pointer on a later rebuild
    // does nothing.
    empty_ = nullptr;
    for (TrackRows& rows : tracks_)
        delete rows.section;
    tracks_.clear();

    const std::vector<AudioTrack>& tracks = editor_->audioTracks();
    if (tracks.empty()) {
        empty_ = new PanelSection(QStringLiteral("Audio"), std::nullopt, false, this);
        empty_->addRow(makePanelNote(QStringLiteral("No audio in this project. Pick a microphone (or turn on system "
                                                    "audio) in the capture module to record it alongside the screen."),
                                     empty_));
        stack_->insertWidget(0, empty_);
        return;
    }
    int position = 0;
    for (const AudioTrack& track : tracks) {
        TrackRows rows{track.id, track.kind};
        rows.section = new PanelSection(audioTrackTitle(track.kind), std::nullopt, false, this);
        // The handlers capture this copy of the id, since track refers into the editor's list and
        // they run long after the loop.
        const QUuid id = track.id;
        rows.include = new FToggleRow(QStringLiteral("Include"), !track.muted, std::nullopt, rows.section);
        rows.section->addRow(rows.include);
        // The switch says Include while the model stores muted, so the value is inverted here and
        // again in sync().
        connect(rows.include, &FToggleRow::toggled, this,
                [this, id](bool on) { changeTrack(id, [on](AudioTrack& t) { t.muted = !on; }); });
        // Only a microphone track gets a profile control, and sync() tests the pointer before
        // using it.
        if (track.kind == AudioTrackKind::Microphone) {
            rows.profile = new FSegmented({{int(AudioProfile::Original), QStringLiteral("Original")},
                                           {int(AudioProfile::Clear), QStringLiteral("Clear")},
                                           {int(AudioProfile::Warm), QStringLiteral("Warm")},
                                           {int(AudioProfile::Cinematic), QStringLiteral("Cinematic")}},
                                          int(track.profile), {}, false, rows.section);
            rows.section->addRow(rows.profile);
            connect(rows.profile, &FSegmented::selectionChanged, this, [this, id](const QVariant& value) {
                changeTrack(id, [profile = AudioProfile(value.toInt())](AudioTrack& t) { t.profile = profile; });
            });
        }
        rows.volume = new FSliderRow({QStringLiteral("Volume"), silentDecibels, loudestDecibels, QStringLiteral(" dB"),
                                      0, std::nullopt, std::nullopt, false},
                                     rows.section);
        rows.section->addRow(rows.volume);
        connect(rows.volume, &FSliderRow::valueEdited, this, [this, id](double decibels) {
            // The slider works in decibels and the track stores a gain. When storedWithin gives no
            // value, the edit is dropped and the model stays as it was.
            if (const auto stored = storedWithin(decibels, silentDecibels, loudestDecibels))
                changeTrack(id, [gain = gainOfDecibels(*stored)](AudioTrack& t) { t.volume = gain; });
        });
        stack_->insertWidget(position++, rows.section);
        tracks_.push_back(rows);
    }
}

void AudioGroup::sync()
{
    const std::vector<AudioTrack>& tracks = editor_->audioTracks();
    // The second test is for a project without tracks: both lists are empty and so compare equal,
    // yet the note still has to be created once.
    if (!sameTracks(tracks, tracks_) || (tracks.empty() && !empty_))
        rebuild();
    // One index serves both lists because the check above has made them equal in length and order.
    for (std::size_t i = 0; i < tracks_.size(); ++i) {
        const AudioTrack& track = tracks[i];
        TrackRows& rows = tracks_[i];
        rows.include->setOn(!track.muted);
        if (rows.profile) {
            // A muted track shows only its Include switch; the hidden controls are still updated,
            // so they are right when they appear again.
            rows.profile->setVisible(!track.muted);
            rows.profile->setSelection(int(track.profile));
        }
        rows.volume->setVisible(!track.muted);
        rows.volume->setValue(decibelsOfGain(track.volume));
    }
}

} // namespace ostrel

#include "moc_AudioGroup.cpp"
