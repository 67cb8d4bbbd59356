/*
 * Builds a project folder from a recording's files, and saves, reads and checks such folders.
 * create gathers the movie, the metadata with the companions it names, and then the editor state
 * in a staging folder next to the destination, and swapIntoPlace renames that folder to its final
 * path. Steps that matter turn filesystem error codes into ProjectPackageError, while clean-up
 * ignores its own errors so that it cannot hide the first failure. No state is kept between calls.
 */
#include "storage/ProjectPackage.h"

#include "model/RecordingMetadata.h"
#include "storage/ProjectStateFile.h"
#include "storage/StoredFile.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <filesystem>
#include <string>
#include <system_error>

namespace ostrel {
namespace {

namespace fs = std::filesystem;

QString quoted(const QString& text)
{
    return QStringLiteral("“") + text + QStringLiteral("”");
}

QString reason(const std::error_code& error)
{
    return QString::fromStdString(error.message());
}

// The name lies in the target's own parent folder, so moving to or from the target is a plain
// rename within one directory. With "/a/Demo.ostrel" and ".ostrel-old-" the result is
// "/a/.ostrel-old-<UUID>.tmp". The target must not end in a slash: its parent would then be the
// package itself, and staging would land inside it.
QString uniqueSibling(const QString& targetPath, const char* prefix)
{
    return QFileInfo(targetPath).absolutePath() + QLatin1Char('/') + QLatin1String(prefix)
        + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".tmp");
}

void makeFolder(const QString& path)
{
    std::error_code error;
    fs::create_directories(StoredFile::toFilesystem(path), error);
    if (error)
        throw ProjectPackageError(
            QStringLiteral("Could not create the folder %1: %2").arg(quoted(path), reason(error)));
}

// Links are never followed: a package holds copies of the recording's own
// files, never of whatever a link in its folder points at.
void copyFile(const QString& from, const QString& to)
{
    QString error;
    if (!StoredFile::copyRegular(from, to, &error))
        throw ProjectPackageError(QStringLiteral("Could not copy %1 to %2: %3")
                                      .arg(quoted(from), quoted(QFileInfo(to).fileName()), error));
}

void movePath(const QString& from, const QString& to)
{
    std::error_code error;
    fs::rename(StoredFile::toFilesystem(from), StoredFile::toFilesystem(to), error);
    if (error)
        throw ProjectPackageError(
            QStringLiteral("Could not move %1 to %2: %3").arg(quoted(from), quoted(to), reason(error)));
}

// Looks at the link itself, so a link whose target is gone still counts as present and is moved
// aside. A status that cannot be read counts as absent.
bool existsWithoutFollowing(const QString& path)
{
    std::error_code error;
    return fs::exists(fs::symlink_status(StoredFile::toFilesystem(path), error));
}

// A link is deleted itself, not what it points at, and a missing path is no error. A failed
// removal leaves the remains on disk without a word.
void removeTree(const QString& path)
{
    std::error_code ignored;
    fs::remove_all(StoredFile::toFilesystem(path), ignored);
}

// Puts the finished staging folder at targetPath. Whatever was there is
// renamed aside first and deleted only after the new package is in place;
// if the new one cannot be moved in, the old one goes back.
void swapIntoPlace(const QString& stagingPath, const QString& targetPath)
{
    if (!existsWithoutFollowing(targetPath)) {
        movePath(stagingPath, targetPath);
        return;
    }
    const QString asidePath = uniqueSibling(targetPath, ".ostrel-old-");
    movePath(targetPath, asidePath);
    try {
        movePath(stagingPath, targetPath);
    } catch (const ProjectPackageError&) {
        // A failure to move the old package back is dropped, so the caller gets the error that
        // stopped the new one.
        std::error_code ignored;
        fs::rename(StoredFile::toFilesystem(asidePath), StoredFile::toFilesystem(targetPath), ignored);
        throw;
    }
    removeTree(asidePath);
}

// Ties a name field of the metadata to the fixed file name it gets in a package. The reference is
// sound because the member names are static strings that outlive the table.
struct Companion {
    std::optional<std::string> RecordingMetadata::*name;
    const QString& member;
};

} // namespace

void ProjectPackage::create(const QString& packagePath, const QString& videoPath,
                            const std::optional<QString>& metadataPath, const ProjectState& state)
{
    const QString stagingPath = uniqueSibling(packagePath, ".ostrel-save-");
    makeFolder(stagingPath);
    // From here the staging folder exists, so every exception, not just ProjectPackageError, has
    // to pass through the clean-up below before it goes on to the caller.
    try {
        copyFile(videoPath, stagingPath + QLatin1Char('/') + videoMember);
        // Metadata behind a link is left out like a missing one.
        if (metadataPath && QFileInfo(*metadataPath).isFile() && !QFileInfo(*metadataPath).isSymLink()) {
            copyFile(*metadataPath, stagingPath + QLatin1Char('/') + metadataMember);
            populateSiblings(stagingPath, videoPath);
        }
        // Written before the swap, so a state that cannot be stored fails the create while the
        // destination is still untouched.
        save(state, stagingPath);
        swapIntoPlace(stagingPath, packagePath);
    } catch (...) {
        removeTree(stagingPath);
        throw;
    }
}

void ProjectPackage::populateSiblings(const QString& stagingPath, const QString& videoPath)
{
    const QString stagedMetadata = stagingPath + QLatin1Char('/') + metadataMember;
    std::optional<RecordingMetadata> metadata = RecordingMetadata::read(stagedMetadata);
    if (!metadata)
        return;
    // Device audio is carried along too: without it a saved device
    // recording would lose its sound once the unsaved files are removed.
    const Companion companions[] = {
        {&RecordingMetadata::cameraFile, cameraMember},
        {&RecordingMetadata::systemAudioFile, systemAudioMember},
        {&RecordingMetadata::audioFile, audioMember},
        {&RecordingMetadata::deviceAudioFile, deviceAudioMember},
    };
    // Companions are looked up beside the movie, not beside the metadata file.
    const QString sourceFolder = QFileInfo(videoPath).absolutePath();
    bool renamed = false;
    for (const Companion& companion : companions) {
        // A reference into the decoded metadata: assigning to it changes what is written back at
        // the end.
        std::optional<std::string>& name = (*metadata).*companion.name;
        const QString source = RecordingMetadata::companionPath(sourceFolder, name);
        if (source.isEmpty())
            continue;
        copyFile(source, stagingPath + QLatin1Char('/') + companion.member);
        // A camera file named "demo-cam.mov" is staged as "camera.mov" and its entry is changed to
        // match; one already called "camera.mov" is copied with its entry left alone. Reading the
        // name here relies on companionPath giving an empty path when there is none.
        if (*name != companion.member.toStdString()) {
            name = companion.member.toStdString();
            renamed = true;
        }
    }
    // Untouched metadata stays a byte-for-byte copy of the recording's file.
    if (renamed && !metadata->write(stagedMetadata))
        throw ProjectPackageError(QStringLiteral("Could not write %1").arg(quoted(metadataMember)));
}

void ProjectPackage::save(const ProjectState& state, const QString& packagePath)
{
    ProjectStateFile::write(state, packagePath + QLatin1Char('/') + projectMember);
}

std::optional<ProjectState> ProjectPackage::readState(const QString& packagePath)
{
    return ProjectStateFile::read(packagePath + QLatin1Char('/') + projectMember);
}

std::optional<QString> ProjectPackage::openProblem(const QString& packagePath)
{
    const QFileInfo package(packagePath);
    // Tested first, because a missing path would also fail the folder test and get the wrong
    // explanation.
    if (!package.exists())
        return QStringLiteral("It is no longer there.");
    if (!package.isDir())
        return QStringLiteral("It is a file, not an Ostrel project. Projects are folders whose names end in .ostrel.");
    const QFileInfo movie(packagePath + QLatin1Char('/') + videoMember);
    if (!movie.isFile())
        return QStringLiteral("Its video (%1) is missing.").arg(videoMember);
    if (!movie.isReadable())
        return QStringLiteral("Its video (%1) cannot be read.").arg(videoMember);
    return std::nullopt;
}

Recording ProjectPackage::recording(const QString& packagePath)
{
    // Made absolute and cleaned, so "Demo.ostrel/" and "Demo.ostrel" in the same folder give the
    // same recording. Nothing is checked on disk here; openProblem does that.
    const QString package = QDir::cleanPath(QFileInfo(packagePath).absoluteFilePath());
    return Recording{package + QLatin1Char('/') + videoMember, package};
}

} // namespace ostrel
