#include "platform/desktop/IniSettingsFormat.h"

#include "platform/desktop/DurableFile.h"

#include "platform/desktop/PrivateFolder.h"

#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ostrel {
namespace {

IniSettingsFormat::Writes& record()
{
    static IniSettingsFormat::Writes writes;
    return writes;
}

// Settings files whose last read failed: writing one of them would put only
// the keys set since over everything it holds.
QSet<QString>& unreadFiles()
{
    static QSet<QString> files;
    return files;
}

// Qt's INI reader on the bytes, held in memory so that reading needs no room
// on any disk. False when the bytes could not be put where the reader sees
// them; a malformed line loses only its own key, as it does in IniFormat.
bool parse(const QByteArray& bytes, QSettings::SettingsMap& map)
{
    const int fd = ::memfd_create("ostrel-settings", MFD_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = true;
    for (qsizetype written = 0; ok && written < bytes.size();) {
        const ssize_t result = ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (result < 0 && errno == EINTR)
            continue;
        ok = result > 0;
        written += ok ? result : 0;
    }
    // QSettings keeps what it read of a file by the file's name (here one
    // that comes back with the descriptor's number) and reads it again only
    // when its size or time differs: a time of its own for each copy.
    static time_t copies = 0;
    const timespec times[2] = {{0, UTIME_OMIT}, {++copies, 0}};
    ok = ok && ::futimens(fd, times) == 0;
    const QString path = QStringLiteral("/proc/self/fd/%1").arg(fd);
    // Without /proc the reader would see no file, and so no settings.
    ok = ok && QFileInfo(path).size() == bytes.size();
    if (ok) {
        const QSettings copy(path, QSettings::IniFormat);
        for (const QString& key : copy.allKeys())
            map.insert(key, copy.value(key));
    }
    ::close(fd);
    return ok;
}

bool readIni(QIODevice& device, QSettings::SettingsMap& map)
{
    const auto* file = qobject_cast<QFileDevice*>(&device);
    const QString name = file ? file->fileName() : QString();
    const bool ok = parse(device.readAll(), map);
    if (ok)
        unreadFiles().remove(name);
    else
        unreadFiles().insert(name);
    return ok;
}

// The text Qt's IniFormat writes for map, made by a QSettings on a private
// copy; a null array with *error set when it could not be made whole.
QByteArray iniText(const QSettings::SettingsMap& map, QString* error)
{
    // Qt writes no text for no settings (and a copy with nothing set is
    // never written at all).
    if (map.isEmpty())
        return QByteArray("");
    const QString base = PrivateFolder::temporary(QStringLiteral("settings"));
    QTemporaryDir folder(base + QStringLiteral("/XXXXXX"));
    if (base.isEmpty() || !folder.isValid()) {
        *error = folder.errorString();
        return {};
    }
    // A name of its own each time: QSettings caches what it last read of a
    // file by its name.
    const QString path = folder.filePath(QStringLiteral("settings.ini"));
    {
        QSettings copy(path, QSettings::IniFormat);
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            copy.setValue(it.key(), it.value());
        copy.sync();
        if (copy.status() != QSettings::NoError) {
            *error = QStringLiteral("The settings text could not be written to %1").arg(folder.path());
            return {};
        }
    }
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    // The copy is itself saved through QSaveFile, so a full disk there can
    // leave it short while reporting success: every key must read back,
    // and the last line must be whole.
    QSettings::SettingsMap readBack;
    const bool whole = file.error() == QFileDevice::NoError && parse(bytes, readBack)
        && readBack.keys() == map.keys() && bytes.endsWith('\n');
    if (!whole) {
        *error = QStringLiteral("The settings text could not be written whole to %1").arg(folder.path());
        return {};
    }
    return bytes;
}

bool writeIni(QIODevice& device, const QSettings::SettingsMap& map)
{
    auto* file = qobject_cast<QFileDevice*>(&device);
    ++record().attempted;
    QString& error = record().error;
    if (!file) {
        error = QStringLiteral("The settings can only be written to a file");
        return false;
    }
    if (unreadFiles().contains(file->fileName())) {
        error = QStringLiteral("%1 could not be read, so it is left as it is").arg(file->fileName());
        return false;
    }
    const QByteArray bytes = iniText(map, &error);
    if (bytes.isNull())
        return false;
    // The bytes may sit in the device's buffer until flushed: only a flush
    // shows that the disk took them, and only a sync that they stay there.
    errno = 0;
    if (file->write(bytes) != bytes.size() || !file->flush()) {
        // The device's own text for a failed flush is "Unknown error".
        error = errno ? systemErrorText(errno) : file->errorString();
        return false;
    }
    if (::fsync(file->handle()) != 0) {
        error = systemErrorText(errno);
        return false;
    }
    error.clear();
    ++record().written;
    return true;
}

} // namespace

QSettings::Format IniSettingsFormat::format()
{
    static const QSettings::Format registered = [] {
        // Made before any QSettings in this format, so that they outlast it
        // when the last write comes from its destructor at exit.
        record();
        unreadFiles();
        return QSettings::registerFormat(QStringLiteral("ini"), readIni, writeIni);
    }();
    return registered;
}

const IniSettingsFormat::Writes& IniSettingsFormat::writes()
{
    return record();
}

} // namespace ostrel
