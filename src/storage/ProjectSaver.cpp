/*
 * Runs the conversation around saving: it asks the user, writes through ProjectPackage and then
 * brings the editor and the recent documents up to date. saveInteractively writes into the package
 * the editor already has, or hands over to createViaPanel, which picks a path, builds a new
 * package and removes the unsaved originals. The dialogs and the check for open tabs are
 * process-wide and are installed from outside; without dialogs, questions count as cancelled and
 * messages are dropped. Each save returns true only after the files were written.
 */
#include "storage/ProjectSaver.h"

#include "platform/desktop/AppNotifications.h"
#include "platform/desktop/PanelFolders.h"
#include "storage/ProjectPackage.h"
#include "storage/RecentDocuments.h"
#include "storage/RecordingStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace ostrel {
namespace {

std::shared_ptr<SaveDialogs>& installed()
{
    static std::shared_ptr<SaveDialogs> dialogs;
    return dialogs;
}

// The index is the position in the button lists of the two ask functions below: 0 saves, 1
// cancels, 2 discards. Other values, such as -1, also cancel, so an unexpected answer neither
// writes nor deletes.
SaveChoice choiceAt(int index)
{
    if (index == 0)
        return SaveChoice::Save;
    if (index == 2)
        return SaveChoice::Discard;
    return SaveChoice::Cancel;
}

ProjectSaver::OpenCheck& openCheck()
{
    static ProjectSaver::OpenCheck check;
    return check;
}

QString quotedName(const QString& name)
{
    return QStringLiteral("\u201C") + name + QStringLiteral("\u201D");
}

} // namespace

void ProjectSaver::setDialogs(std::shared_ptr<SaveDialogs> dialogs)
{
    installed() = std::move(dialogs);
}

// The pointer is borrowed from the installed slot and may dangle once setDialogs replaces the
// dialogs, so fetch it afresh instead of keeping it. It is null until dialogs are installed.
SaveDialogs* ProjectSaver::dialogs()
{
    return installed().get();
}

void ProjectSaver::setOpenCheck(OpenCheck isOpen)
{
    openCheck() = std::move(isOpen);
}

// Cuts at the last dot only: "/a/Trip.day2.ostrel" shows as "Trip.day2".
QString ProjectSaver::displayName(const Recording& recording)
{
    return QFileInfo(recording.id()).completeBaseName();
}

SaveChoice ProjectSaver::askUnsavedChoice(const QString& name)
{
    if (!dialogs())
        return SaveChoice::Cancel;
    // The order of the three buttons is bound to choiceAt; moving one changes what the answer
    // does.
    return choiceAt(dialogs()->ask({
        QStringLiteral("Do you want to save the recording ") + quotedName(name) + QStringLiteral("?"),
        QStringLiteral("Recordings are only kept as saved projects. If you don't save it, the recording is "
                       "moved to the Trash."),
        {QStringLiteral("Save\u2026"), QStringLiteral("Cancel"), QStringLiteral("Delete Recording")},
    }));
}

SaveChoice ProjectSaver::askSaveChoice(const QString& name)
{
    if (!dialogs())
        return SaveChoice::Cancel;
    return choiceAt(dialogs()->ask({
        QStringLiteral("Do you want to save the changes to ") + quotedName(name) + QStringLiteral("?"),
        QStringLiteral("Your changes will be lost unless you save them."),
        {QStringLiteral("Save"), QStringLiteral("Cancel"), QStringLiteral("Don't Save")},
    }));
}

void ProjectSaver::warnNewerProject(const QString& name)
{
    if (!dialogs())
        return;
    dialogs()->tell(quotedName(name) + QStringLiteral(" was created in a newer version of Ostrel"),
                    QStringLiteral("Some settings may not appear here, and saving will remove them. Update Ostrel "
                                   "to edit this project fully."));
}

// Returns true without asking when there is no state file to lose or when the stored one is
// readable and not of a newer format. Otherwise the user must agree, and with no dialogs installed
// the answer is no.
bool ProjectSaver::confirmOverwrite(const QString& packagePath, const QString& name)
{
    const QString statePath = packagePath + QLatin1Char('/') + ProjectPackage::projectMember;
    // This has to come before reading, since readState gives none both for a missing file and for
    // a damaged one, and only the damaged one deserves a question.
    if (!QFileInfo::exists(statePath))
        return true;
    QString message;
    const std::optional<ProjectState> stored = ProjectPackage::readState(packagePath);
    if (!stored)
        message = QStringLiteral("Ostrel could not read the saved settings of ") + quotedName(name);
    else if (stored->isNewerFormat())
        message = quotedName(name) + QStringLiteral(" was created in a newer version of Ostrel");
    else
        return true;
    // Overwriting loses what this version could not read: only with consent.
    return dialogs()
        && dialogs()->ask({message,
                           QStringLiteral("Saving replaces the stored settings with the ones shown here; what this "
                                          "version cannot show is lost."),
                           {QStringLiteral("Cancel"), QStringLiteral("Save Anyway")}})
        == 1;
}

// Whatever is at the path (a package, a file, a link) is about to be
// replaced: only with the user's answer, and never under another tab.
bool ProjectSaver::confirmReplace(const QString& packagePath)
{
    // exists() follows links and is false for one whose target is gone, hence the second test. The
    // dialogs are used below without a null test, so they must be installed before this is called;
    // createViaPanel has checked that.
    const QFileInfo target(packagePath);
    if (!target.exists() && !target.isSymLink())
        return true;
    const QString name = target.fileName();
    // Asked before the replace question, because an open package is refused outright. With no
    // check installed, the target counts as not open.
    if (openCheck() && openCheck()(packagePath)) {
        dialogs()->tell(quotedName(name) + QStringLiteral(" is open in another tab"),
                        QStringLiteral("Choose another name, or close that tab before replacing it."));
        return false;
    }
    // Here Cancel is button 0 and Replace is button 1, so closing the question with any other
    // index keeps the existing project.
    return dialogs()->ask({QStringLiteral("A project named ") + quotedName(name)
                               + QStringLiteral(" already exists. Do you want to replace it?"),
                           QStringLiteral("It already exists in ") + quotedName(target.absoluteDir().dirName())
                               + QStringLiteral(". Replacing it overwrites its video and edits."),
                           {QStringLiteral("Cancel"), QStringLiteral("Replace")}})
        == 1;
}

bool ProjectSaver::saveInteractively(SavableProject& editor, const Recording& recording)
{
    const ProjectState state = editor.captureProject();
    const QString package = editor.projectPath();
    // An empty path means the recording has no package yet, so there is nothing to overwrite and a
    // place must be chosen first.
    if (package.isEmpty())
        return createViaPanel(editor, recording, state);
    if (!confirmOverwrite(package, displayName(recording)))
        return false;
    // On failure the function returns before the last saved state is touched, so the editor is not
    // told that its changes are stored.
    try {
        ProjectPackage::save(state, package);
    } catch (const ProjectPackageError& error) {
        if (dialogs())
            dialogs()->tell(QStringLiteral("Could not save the project: ") + error.description(),
                            QStringLiteral("The project on disk is still as it was last saved."));
        return false;
    }
    editor.setLastSavedState(editor.captureProject());
    RecentDocuments::add(package);
    return true;
}

bool ProjectSaver::createViaPanel(SavableProject& editor, const Recording& recording, const ProjectState& state)
{
    if (!dialogs())
        return false;
    const std::optional<QString> chosen =
        dialogs()->choosePackagePath(displayName(recording), panelFolder(editor.projectPath()));
    if (!chosen || chosen->isEmpty())
        return false;
    QString package = QDir::cleanPath(QFileInfo(*chosen).absoluteFilePath());
    PanelFolders::remember(panelFolderKey, package);
    // The comparison is case-sensitive and looks at the last suffix: "Demo" becomes "Demo.ostrel"
    // and "Demo.mov" becomes "Demo.mov.ostrel". It must precede confirmReplace, which has to judge
    // the path that will really be written.
    if (QFileInfo(package).suffix() != ProjectPackage::extension)
        package += QLatin1Char('.') + ProjectPackage::extension;
    // Save As onto the tab's own package rewrites it from its own files.
    if (package != editor.projectPath() && !confirmReplace(package))
        return false;
    const QString metadata = recording.metadataPath();
    try {
        ProjectPackage::create(package, recording.moviePath,
                               QFileInfo::exists(metadata) ? std::optional<QString>(metadata) : std::nullopt, state);
    } catch (const ProjectPackageError& error) {
        dialogs()->tell(QStringLiteral("Could not create the project: ") + error.description(), {});
        return false;
    }
    // Taken before the editor gets its new path: recording is a reference held by the caller, and
    // the signal below needs the id from before the save.
    const QString oldID = recording.id();
    RecentDocuments::add(package);
    // Reached only when create has returned without an error, so the originals are deleted after
    // their copies are in place.
    removeStagingOriginals(recording);
    editor.setProjectURL(package);
    editor.setLastSavedState(editor.captureProject());
    emit AppNotifications::instance().ostrelProjectCreated(oldID, package);
    return true;
}

// Lists the paths whether or not the files exist, so callers must cope with missing ones. The
// order matters: removeStagingOriginals drops the last entry by position.
QStringList ProjectSaver::recordingFiles(const Recording& recording)
{
    return {
        recording.moviePath,
        recording.metadataPath(),
        RecordingStore::cameraPath(recording.moviePath),
        RecordingStore::audioPath(recording.moviePath),
        RecordingStore::systemAudioPath(recording.moviePath),
        RecordingStore::keptEditsPath(recording.moviePath),
        RecordingStore::deviceAudioPath(recording.moviePath),
    };
}

// Works wherever the movie lies, unlike removeStagingOriginals. A file that cannot be moved to the
// trash is left where it is, and the loop goes on.
void ProjectSaver::trashRecording(const Recording& recording)
{
    for (const QString& path : recordingFiles(recording)) {
        if (QFileInfo::exists(path))
            QFile::moveToTrash(path);
    }
}

void ProjectSaver::removeStagingOriginals(const Recording& recording)
{
    const QString movie = QDir::cleanPath(QFileInfo(recording.moviePath).absoluteFilePath());
    const QString unsaved = QDir::cleanPath(QFileInfo(RecordingStore::unsavedDirectory()).absoluteFilePath());
    // The added slash keeps a sibling folder out: with "/r/Unsaved", a movie in "/r/Unsaved2"
    // would pass a bare prefix test. Movies elsewhere, such as inside a package, keep their files.
    if (!movie.startsWith(unsaved + QLatin1Char('/')))
        return;
    // The device audio stays: the package's metadata still names it there.
    QStringList files = recordingFiles(recording);
    files.removeLast();
    // Deletes for good, not to the trash. Missing files and failed removals are passed over.
    for (const QString& path : files)
        QFile::remove(path);
}

QString ProjectSaver::panelFolder(const QString& projectPath)
{
    // For "/a/Demo.ostrel" this is "/a", the folder holding the package; an unsaved recording
    // passes an empty string.
    const QString own = projectPath.isEmpty() ? QString() : QFileInfo(projectPath).absolutePath();
    return PanelFolders::start(panelFolderKey, QStandardPaths::MoviesLocation, own);
}

} // namespace ostrel
