/*
 * Deals with unsaved recordings whose movie has no pictures to open. dealtWith() returns false for
 * a movie that has them and true in all other cases, whether or not the user was asked or gave an
 * answer. Choosing Keep stores the movie's path in the settings, and that path stops the question
 * at later calls.
 */
#include "app/PicturelessRecordings.h"

#include "platform/desktop/AppSettings.h"
#include "platform/media/EmptyStream.h"
#include "storage/ProjectSaver.h"

#include <QFileInfo>
#include <QStringList>

namespace ostrel {

bool PicturelessRecordings::dealtWith(const Recording& recording)
{
    const std::optional<media::MissingPictures> missing = media::missingPictures(recording.moviePath);
    if (!missing)
        return false;
    if (kept(recording.moviePath))
        return true;
    SaveDialogs* dialogs = ProjectSaver::dialogs();
    // With no dialogs to ask through, nothing is moved or remembered, so the question stays open
    // for a later call.
    if (!dialogs)
        return true;
    const QString name = ProjectSaver::displayName(recording);
    const int answer = dialogs->ask(
        {QStringLiteral("The video of \u201C%1\u201D could not be opened").arg(name),
         (*missing == media::MissingPictures::stream ? media::noPictureStreamText() : media::noPicturesText())
             + QStringLiteral(" Move its files to the Trash, or keep them in the folder of unsaved recordings "
                              "(Ostrel will not ask about it again)."),
         {QStringLiteral("Move to Trash"), QStringLiteral("Keep")},
         1}); // Escape keeps: the answer that harms nothing, as on every question
    // Answers are the positions of the buttons above, 0 for the Trash and 1 for Keep; another
    // value leaves files and settings alone.
    if (answer == 0) {
        ProjectSaver::trashRecording(recording);
        // The movie still being there is the sign that the move failed.
        if (QFileInfo::exists(recording.moviePath))
            dialogs->tell(QStringLiteral("\u201C%1\u201D could not be moved to the Trash").arg(name),
                          QStringLiteral("Its files stay in the folder of unsaved recordings."));
    } else if (answer == 1) {
        keep(recording.moviePath);
    }
    // Withdrawn without an answer: it is asked about again at the next start.
    return true;
}

bool PicturelessRecordings::kept(const QString& moviePath)
{
    return AppSettings::value(QString::fromLatin1(keptKey)).toStringList().contains(moviePath);
}

void PicturelessRecordings::keep(const QString& moviePath)
{
    // Movies that went meanwhile are forgotten, so the list stays short.
    QStringList paths;
    for (const QString& path : AppSettings::value(QString::fromLatin1(keptKey)).toStringList()) {
        if (QFileInfo::exists(path))
            paths.append(path);
    }
    // No duplicate arises from dealtWith(), which returns before the question when the path is
    // already listed.
    paths.append(moviePath);
    AppSettings::setValue(QString::fromLatin1(keptKey), paths);
}

} // namespace ostrel
