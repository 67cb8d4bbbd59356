#pragma once

namespace ostrel {

// What the transport is doing beside the user's play state (isPlaying(),
// which stays true through holds, pauses and jumps). Ticks make the clip,
// pause and end-of-trim decisions only while Following.
enum class TransportPhase {
    Following,     // the playhead follows the player: stopped, or playing through the clips
    EnterHold,     // the intro animates over the still video
    ExitHold,      // the outro animates over the still video
    Dwelling,      // a pause holds the video on its frame
    Jumping,       // a seek of the transport's own (next clip, back to the trim start) has not landed
    PreviewingCut, // stopped; the picture shows the frame under the timeline's pointer
};

} // namespace ostrel
