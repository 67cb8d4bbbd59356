#pragma once
// What the end of a session keeps when nobody can be asked (a termination
// signal, a logout that allows no questions): the edits of each open
// recording that was never saved as a project go beside it in the unsaved
// folder, where its tab finds them at the next start. Saved projects are
// left alone: they are written only when the user says so.
// Main thread only.

namespace ostrel {

class EditorRegistry;

class KeptEdits {
public:
    KeptEdits() = delete;

    // For each open editor of an unsaved recording whose state differs from
    // what its tab opened with, writes that state; a failed write is
    // skipped (there is nobody to tell).
    static void keepAll(const EditorRegistry& registry);
};

} // namespace ostrel
