/*
 * Decides in two stages whether a file may become the background. droppedFile looks only at the
 * name and turns other files away silently; apply then has problemWith decode the file, whichever
 * way it was chosen, and shows the resulting message as a toast instead of writing to the model.
 */
#include "settingspanel/BackgroundImageChoice.h"

#include "editor/EditorModel.h"
#include "platform/heif/HeifImageFormat.h"
#include "uikit/Toast.h"

#include <QFileInfo>
#include <QImageReader>

namespace ostrel {

const QStringList& BackgroundImageChoice::imageExtensions()
{
    static const QStringList extensions{QStringLiteral("png"),  QStringLiteral("jpg"),  QStringLiteral("jpeg"),
                                        QStringLiteral("heic"), QStringLiteral("heif"), QStringLiteral("tiff"),
                                        QStringLiteral("tif"),  QStringLiteral("bmp"),  QStringLiteral("webp"),
                                        QStringLiteral("gif")};
    return extensions;
}

bool BackgroundImageChoice::hasImageExtension(const QString& path)
{
    // The suffix is what follows the last dot: "photo.old.JPG" gives "jpg" and passes, a name
    // without a dot gives an empty string and fails.
    return imageExtensions().contains(QFileInfo(path).suffix().toLower());
}

std::optional<QString> BackgroundImageChoice::droppedFile(const QList<QUrl>& urls)
{
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return std::nullopt;
    const QString path = urls.first().toLocalFile();
    if (!hasImageExtension(path))
        return std::nullopt;
    return path;
}

std::optional<QString> BackgroundImageChoice::problemWith(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    registerHeifImageFormat();
    // Tested before decoding, so a missing file or a folder gets its own message rather than the
    // reader's error.
    if (!QFileInfo(path).isFile())
        return QStringLiteral("“%1” could not be found.").arg(name);
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // Decodes the whole picture, because a file with an intact header can still be damaged further
    // on.
    const QImage image = reader.read();
    if (image.isNull())
        return QStringLiteral("“%1” could not be read as an image: %2.").arg(name, reader.errorString());
    if (image.width() <= 0)
        return QStringLiteral("“%1” has no pixels.").arg(name);
    return std::nullopt;
}

bool BackgroundImageChoice::apply(EditorModel& editor, const QString& path)
{
    if (const auto problem = problemWith(path)) {
        Toast::show(*problem, QStringLiteral("exclamationmark.triangle"));
        return false;
    }
    editor.setBackgroundImage(path);
    return !editor.bgImagePath().isEmpty();
}

} // namespace ostrel
