#pragma once
// Taking a background image from a dropped or chosen file: which files are
// offered (by extension, compared in lower case), and the check before the
// model gets the file, so that a file that cannot be read leaves the current
// background as it is and tells the user why. Main thread only.

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace ostrel {

class EditorModel;

class BackgroundImageChoice {
public:
    BackgroundImageChoice() = delete;

    // The ten image extensions, lower case.
    static const QStringList& imageExtensions();
    static bool hasImageExtension(const QString& path);
    // The local file a drop names: its first URL when that is a local file
    // with an image extension; nothing otherwise.
    static std::optional<QString> droppedFile(const QList<QUrl>& urls);
    // Nothing when the file reads as an image of positive width, otherwise
    // the message to show.
    static std::optional<QString> problemWith(const QString& path);
    // Hands a readable file to the model; an unreadable one shows a toast
    // and changes nothing. True when the model took the file.
    static bool apply(EditorModel& editor, const QString& path);
};

} // namespace ostrel
