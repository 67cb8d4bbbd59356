/*
 * Moves pictures between a preset's bytes and files in the assets folder. materialise reuses a
 * file that already holds the same bytes or writes one, then points the look at it. readImage goes
 * the other way and ends in materialise, so the look then uses the asset and not the user's file.
 */
#include "storage/PresetAssets.h"

#include "model/Uuid.h"
#include "storage/StoredFile.h"

#include <QCryptographicHash>
#include <QFileInfo>

namespace ostrel {
namespace {

bool holds(const QString& path, const QByteArray& bytes)
{
    // Comparing sizes first avoids reading a file that cannot match.
    if (QFileInfo(path).size() != bytes.size())
        return false;
    const std::optional<QByteArray> existing = StoredFile::read(path);
    return existing && *existing == bytes;
}

QString contentTag(const QByteArray& bytes)
{
    // The first 16 hex digits stand for 8 bytes of the hash, which keeps the file name short.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(16));
}

} // namespace

void PresetAssets::materialise(Preset& preset, const QString& folder)
{
    if (!preset.imageData)
        return;
    const QByteArray& bytes = *preset.imageData;
    const QString base = folder + QLatin1Char('/') + QString::fromStdString(uuidText(preset.id));
    const QString extension = QLatin1Char('.') + QString::fromStdString(assetExtension(preset));
    QString target = base + extension;
    // The plain id name is taken by other bytes, so the picture goes under a name made from its
    // content; the same picture finds the same name next time.
    if (QFileInfo::exists(target) && !holds(target, bytes)) {
        target = base + QLatin1Char('-') + contentTag(bytes) + extension;
        if (QFileInfo::exists(target) && !holds(target, bytes))
            StoredFile::write(target, bytes);
    }
    if (!QFileInfo::exists(target))
        StoredFile::write(target, bytes);
    preset.settings.bgImagePath = target.toStdString();
}

void PresetAssets::readImage(Preset& preset, const QString& folder)
{
    if (!preset.settings.bgImagePath)
        return;
    const QString path = QString::fromStdString(*preset.settings.bgImagePath);
    // The picture is one the user chose, maybe through links (a system
    // wallpaper is one): its target is read, which must be a regular file.
    const QString target = QFileInfo(path).canonicalFilePath();
    // The canonical path is empty when the file does not exist; the path is then tried as given.
    const std::optional<QByteArray> bytes = StoredFile::read(target.isEmpty() ? path : target);
    if (!bytes)
        return;
    preset.imageData = *bytes;
    // The extension comes from the path as named, not from the link's target: a link a.png to
    // b.jpg gives "png".
    preset.imageExt = QFileInfo(path).suffix().toStdString();
    materialise(preset, folder);
}

} // namespace ostrel
