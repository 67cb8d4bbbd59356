#pragma once
// The editor state as a file of its own: "project.json" in a package, and
// the edits kept beside a recording that was never saved. Written with
// formatVersion set, pretty-printed with sorted keys, through StoredFile's
// replacing write (a failed write leaves the old file), mode 0600 like the
// recording files beside it; read back as a
// state, or none when the file is missing, not a regular file or does not
// decode. Any thread.

#include "model/ProjectState.h"

#include <QString>

#include <optional>

namespace ostrel {

class ProjectStateFile {
public:
    ProjectStateFile() = delete;

    // Throws ProjectPackageError naming the file; a number that is not
    // finite fails the write.
    static void write(const ProjectState& state, const QString& path);
    static std::optional<ProjectState> read(const QString& path);
};

} // namespace ostrel
