#pragma once
// A saved project: a directory with the extension "ostrel" holding the screen
// movie, its companion media, the recording's metadata and the editor state
// under fixed member names, whatever the recording was called.
//
// create() assembles a package in a hidden staging folder beside the
// destination (".ostrel-save-<UUID>.tmp") and swaps it in only when it is
// complete. A package already at the destination is renamed aside, the new
// one renamed in, and only then is the old one deleted; when any step fails
// the old package is put back, the staging folder is removed and the error
// is thrown. A failed create therefore leaves the destination as it was.
//
// Companions are named by the metadata as bare names beside the movie; a
// name that is not bare counts as missing and is never opened. A companion
// that is missing keeps its name; one that exists but cannot be copied
// fails the whole create (the caller deletes the unsaved files afterwards,
// so skipping it would lose it).
//
// Everything blocks the calling thread (the main thread: media are copied
// while the user waits) and throws ProjectPackageError.

#include "model/ProjectState.h"
#include "storage/ProjectPackageError.h"
#include "storage/Recording.h"

#include <QString>

#include <optional>

namespace ostrel {

class ProjectPackage {
public:
    ProjectPackage() = delete;

    static inline const QString extension = QStringLiteral("ostrel");
    // The package's own content type, for file dialogs and the desktop's
    // type database (declared with the application's desktop files).
    static inline const QString mimeType = QStringLiteral("application/x-ostrel-project");
    static inline const QString videoMember = QStringLiteral("video.mov");
    static inline const QString metadataMember = QStringLiteral("metadata.json");
    static inline const QString cameraMember = QStringLiteral("camera.mov");
    static inline const QString audioMember = QStringLiteral("audio.m4a");
    static inline const QString systemAudioMember = QStringLiteral("system.m4a");
    static inline const QString deviceAudioMember = QStringLiteral("device.m4a");
    static inline const QString projectMember = QStringLiteral("project.json");

    // Builds the package at packagePath (extension already "ostrel") from the
    // recording's movie and metadata file (none, or no file there: the
    // package gets no metadata) and stores state. Replaces whatever is at
    // packagePath, and only once the new package is complete.
    static void create(const QString& packagePath, const QString& videoPath,
                       const std::optional<QString>& metadataPath, const ProjectState& state);

    // Writes state into the package's "project.json" with formatVersion 1,
    // pretty-printed with sorted keys, atomically: on failure the old file
    // stays. A number that is not finite fails the save.
    static void save(const ProjectState& state, const QString& packagePath);

    // Reading a package back: the state in "project.json", or none when it
    // cannot be read or decoded (the editor then applies nothing).
    static std::optional<ProjectState> readState(const QString& packagePath);
    // Why a path cannot be opened as a project, in words for the user; none
    // when it is a folder holding a readable "video.mov".
    static std::optional<QString> openProblem(const QString& packagePath);
    // The recording a package stands for: its "video.mov" and the package.
    static Recording recording(const QString& packagePath);

private:
    // Copies the companions the staged "metadata.json" names from the
    // movie's folder into staging under the member names and rewrites the
    // names that changed. Stops silently when the metadata does not decode.
    static void populateSiblings(const QString& stagingPath, const QString& videoPath);
};

} // namespace ostrel
