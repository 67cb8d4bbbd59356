#include "storage/StoredFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <new>

namespace ostrel {

std::optional<QByteArray> StoredFile::read(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maximumBytes)
        return std::nullopt;
    try {
        QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return std::nullopt;
        return bytes;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

bool StoredFile::write(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    const bool written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    if (!written && error)
        *error = file.errorString();
    return written;
}

std::filesystem::path StoredFile::toFilesystem(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QString StoredFile::fromFilesystem(const std::filesystem::path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

} // namespace ostrel
