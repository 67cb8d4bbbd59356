/*
 * Keeps the presets as a list in memory and as one file each in the presets folder, with the
 * default preset's id in AppSettings. Construction restores that id, moves over the legacy single
 * file and then loads the folder. The editing methods change both the list and the files and emit
 * presetsChanged, so views need only listen for that. Only load sorts the list; saved, duplicated
 * and imported presets are appended until the next load.
 */
#include "storage/PresetStore.h"

#include "model/Uuid.h"
#include "platform/desktop/AppSettings.h"
#include "storage/PresetAssets.h"
#include "storage/PresetNaming.h"
#include "storage/RecordingStore.h"
#include "storage/StoredFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <new>
#include <string_view>

namespace ostrel {
namespace {

const QString defaultPresetKey = QStringLiteral("defaultPresetID");
const QString migratedKey = QStringLiteral("presetsMigratedToFiles");

// Creates the folder on each call, so callers can write into it straight away; mkpath also
// succeeds when it already exists.
QString folderBesideUnsaved(const QString& name)
{
    const QString path = RecordingStore::dataDirectory() + QLatin1Char('/') + name;
    QDir().mkpath(path);
    return path;
}

QString presetExtension()
{
    return QString::fromLatin1(presetFileExtension.data(), static_cast<qsizetype>(presetFileExtension.size()));
}

// The view does not copy, so the bytes must outlive it.
std::string_view view(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// A file that is unreadable, malformed or too large for memory gives nothing, so one bad file does
// not stop the others from loading.
std::optional<Preset> readPresetFile(const QString& path)
{
    const std::optional<QByteArray> bytes = StoredFile::read(path);
    if (!bytes)
        return std::nullopt;
    try {
        return decodePreset(view(*bytes));
    } catch (const JsonDecodeError&) {
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

// Empty for a preset that has no file; rename relies on this to know there is no old file to
// remove.
QString filePath(const Preset& preset)
{
    return preset.filePath ? StoredFile::fromFilesystem(*preset.filePath) : QString();
}

std::optional<std::string> applicationVersion()
{
    const QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty())
        return std::nullopt;
    return version.toStdString();
}

} // namespace

PresetStore::PresetStore(QObject* parent) : QObject(parent)
{
    if (AppSettings::contains(defaultPresetKey))
        setDefaultPresetID(uuidFromText(AppSettings::stringValue(defaultPresetKey).toStdString()));
    // Must come before load, which then lists the migrated files along with the rest.
    migrateLegacyStoreIfNeeded();
    load();
}

QString PresetStore::presetsDirectory() { return folderBesideUnsaved(QStringLiteral("Presets")); }
QString PresetStore::assetsDirectory() { return folderBesideUnsaved(QStringLiteral("PresetAssets")); }
QString PresetStore::legacyFilePath() { return RecordingStore::dataDirectory() + QStringLiteral("/presets.json"); }
QString PresetStore::migratedLegacyFilePath() { return legacyFilePath() + QStringLiteral(".migrated"); }

void PresetStore::setDefaultPresetID(std::optional<QUuid> id)
{
    defaultPresetID_ = id;
    if (id)
        AppSettings::setValue(defaultPresetKey, QString::fromStdString(uuidText(*id)));
    else
        AppSettings::remove(defaultPresetKey);
    emit defaultPresetIDChanged();
}

// Gives a copy of the default preset. The stored id may name a preset that is not listed, and the
// result is then nothing.
std::optional<Preset> PresetStore::defaultPreset() const
{
    if (!defaultPresetID_)
        return std::nullopt;
    const auto found = std::find_if(presets_.begin(), presets_.end(),
                                    [this](const Preset& p) { return p.id == *defaultPresetID_; });
    if (found == presets_.end())
        return std::nullopt;
    return *found;
}

std::optional<Preset> PresetStore::save(const QString& name, const EditorSettings& settings)
{
    const QString trimmedName = PresetNaming::trimmed(name);
    if (trimmedName.isEmpty())
        return std::nullopt;
    const std::string storedName = trimmedName.toStdString();
    const auto same = std::find_if(presets_.begin(), presets_.end(),
                                   [&storedName](const Preset& p) { return p.name == storedName; });
    // Saving under a listed name updates that preset, which keeps its id and its file. The match
    // is exact, so "Warm" and "warm" are two presets.
    if (same != presets_.end())
        return update(*same, settings);

    Preset preset;
    preset.id = QUuid::createUuid();
    preset.name = storedName;
    preset.settings = settings;
    // Needs the id set above, which names the asset, and must come before write so that the preset
    // file carries the picture's bytes.
    PresetAssets::readImage(preset, assetsDirectory());
    preset.format = presetFormat;
    preset.app = applicationVersion();
    preset.filePath = StoredFile::toFilesystem(freePath(trimmedName));
    write(preset);
    presets_.push_back(preset);
    emit presetsChanged();
    return preset;
}

std::optional<Preset> PresetStore::update(const Preset& preset, const EditorSettings& settings)
{
    // The caller's preset serves only for its id. The listed entry is the base, so a name or path
    // changed since the caller took its copy is kept.
    const auto listed = findListed(preset.id);
    if (listed == presets_.end())
        return std::nullopt;
    Preset updated = *listed;
    updated.settings = settings;
    // Cleared first because readImage leaves these fields alone when the look has no readable
    // picture; the previous picture would otherwise stay in the preset.
    updated.imageData.reset();
    updated.imageExt.reset();
    PresetAssets::readImage(updated, assetsDirectory());
    if (updated.filePath)
        write(updated);
    *listed = updated;
    emit presetsChanged();
    return updated;
}

void PresetStore::rename(const Preset& preset, const QString& newName)
{
    const QString trimmedName = PresetNaming::trimmed(newName);
    if (trimmedName.isEmpty() || trimmedName.toStdString() == preset.name)
        return;
    const auto listed = findListed(preset.id);
    if (listed == presets_.end())
        return;
    const QString oldPath = filePath(*listed);
    // The new file is chosen while the old one still exists, so a name that
    // maps to the old file name gets a number rather than overwriting it.
    const QString newPath = freePath(trimmedName);
    listed->name = trimmedName.toStdString();
    listed->filePath = StoredFile::toFilesystem(newPath);
    // The old file goes only after the new one has been written, so a failed write does not cost
    // the user the stored preset.
    if (write(*listed) && !oldPath.isEmpty() && oldPath != newPath)
        QFile::remove(oldPath);
    emit presetsChanged();
}

// "Look" is copied as "Look 2", or "Look 3" when that is listed too. The copy keeps the original's
// bgImagePath, and a preset with image bytes gets an asset under its own id at the next load.
std::optional<Preset> PresetStore::duplicate(const Preset& preset)
{
    Preset copy = preset;
    copy.id = QUuid::createUuid();
    const QString name = uniqueName(QString::fromStdString(preset.name));
    copy.name = name.toStdString();
    copy.filePath = StoredFile::toFilesystem(freePath(name));
    write(copy);
    presets_.push_back(copy);
    emit presetsChanged();
    return copy;
}

void PresetStore::deletePreset(const Preset& preset)
{
    // The file goes to the trash, where the user can still get it back. The picture's asset stays,
    // since saved projects may point at it.
    if (preset.filePath)
        QFile::moveToTrash(filePath(preset));
    std::erase_if(presets_, [&preset](const Preset& p) { return p.id == preset.id; });
    emit presetsChanged();
    // Cleared after the list has changed. A listener that asks for the default in between gets
    // nothing, because the id is no longer listed.
    if (defaultPresetID_ == preset.id)
        setDefaultPresetID(std::nullopt);
}

std::optional<Preset> PresetStore::importPreset(const QString& path)
{
    // The file is the user's choice, not one of the store's: one reached
    // through links (a preset kept in a synced folder and linked elsewhere)
    // is read at its target, which must still be a regular file.
    const QString target = QFileInfo(path).canonicalFilePath();
    std::optional<Preset> preset = readPresetFile(target.isEmpty() ? path : target);
    if (!preset)
        return std::nullopt;
    // A fresh id lets the same file be imported twice as two presets. It must be set before
    // materialise, which names the asset by it.
    preset->id = QUuid::createUuid();
    // Reloads the folder so that the name check below also sees preset files added there since the
    // last load.
    load();
    if (isListedName(preset->name))
        preset->name = uniqueName(QString::fromStdString(preset->name)).toStdString();
    preset->filePath = StoredFile::toFilesystem(freePath(QString::fromStdString(preset->name)));
    PresetAssets::materialise(*preset, assetsDirectory());
    write(*preset);
    presets_.push_back(*preset);
    emit presetsChanged();
    return preset;
}

void PresetStore::load()
{
    const QString assets = assetsDirectory();
    const QDir folder(presetsDirectory());
    std::vector<Preset> found;
    // Hidden entries are included because a preset name may begin with a dot, which makes its file
    // a hidden one on Unix systems.
    const auto filter = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    for (const QFileInfo& entry : folder.entryInfoList(filter, QDir::Unsorted)) {
        if (entry.suffix() != presetExtension())
            continue;
        std::optional<Preset> preset = readPresetFile(entry.filePath());
        if (!preset)
            continue;
        // The path is taken from where the file was found, so a preset file moved or renamed by
        // hand is still written back to the right place.
        preset->filePath = StoredFile::toFilesystem(entry.filePath());
        // Points the look at an asset in this folder whenever the preset carries image bytes,
        // whatever path the file had stored.
        PresetAssets::materialise(*preset, assets);
        found.push_back(std::move(*preset));
    }
    PresetNaming::sortByName(found);
    presets_ = std::move(found);
    emit presetsChanged();
}

// Turns the legacy file into one file per preset, once. The flag in AppSettings is set when the
// work is done or there was nothing to read, but not when decoding fails.
void PresetStore::migrateLegacyStoreIfNeeded()
{
    if (AppSettings::boolValue(migratedKey))
        return;
    const QString legacyPath = legacyFilePath();
    // Missing or unreadable: there is nothing to migrate, now or later.
    const std::optional<QByteArray> bytes = StoredFile::read(legacyPath);
    if (!bytes) {
        AppSettings::setValue(migratedKey, true);
        return;
    }
    std::vector<LegacyPreset> legacy;
    try {
        legacy = decodeLegacyPresets(view(*bytes));
    } catch (const JsonDecodeError&) {
        return; // left in place; the next store tries again
    } catch (const std::bad_alloc&) {
        return;
    }
    const QString assets = assetsDirectory();
    for (const LegacyPreset& record : legacy) {
        Preset preset;
        // The legacy id is kept, so a stored default preset id still finds its preset.
        preset.id = record.id;
        preset.name = record.name;
        preset.settings = record.settings;
        preset.format = presetFormat;
        // Each preset is written before the next path is chosen, so two legacy presets of the same
        // name get separate files, the second one numbered.
        preset.filePath = StoredFile::toFilesystem(freePath(QString::fromStdString(record.name)));
        PresetAssets::readImage(preset, assets);
        write(preset);
    }
    // Set before the rename: even if the legacy file cannot be moved, the next start does not
    // create its presets a second time.
    AppSettings::setValue(migratedKey, true);
    // QFile::rename does not replace an existing file, so an earlier migrated copy has to go
    // first.
    QFile::remove(migratedLegacyFilePath());
    QFile::rename(legacyPath, migratedLegacyFilePath());
}

// Finds a path that nothing occupies, adding " 2", " 3" and so on before the extension. It
// reserves nothing, so the file should be written before another path is asked for.
QString PresetStore::freePath(const QString& name)
{
    const QString base = presetsDirectory() + QLatin1Char('/') + PresetNaming::fileBase(name);
    const QString extension = QLatin1Char('.') + presetExtension();
    QString candidate = base + extension;
    // exists follows links and is false for a broken one; isSymLink catches that case, so the name
    // of a dangling link is not taken.
    for (int number = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++number)
        candidate = PresetNaming::numbered(base, number) + extension;
    return candidate;
}

QString PresetStore::uniqueName(const QString& name) const
{
    // Looks only at listed names, not at files. The list is finite, so the loop ends.
    for (int number = 2;; ++number) {
        const QString candidate = PresetNaming::numbered(name, number);
        if (!isListedName(candidate.toStdString()))
            return candidate;
    }
}

bool PresetStore::isListedName(const std::string& name) const
{
    return std::any_of(presets_.begin(), presets_.end(), [&name](const Preset& p) { return p.name == name; });
}

// The iterator is valid only until the list grows or is replaced, so it must not be used after a
// push_back or load.
std::vector<Preset>::iterator PresetStore::findListed(const QUuid& id)
{
    return std::find_if(presets_.begin(), presets_.end(), [&id](const Preset& p) { return p.id == id; });
}

std::optional<QByteArray> PresetStore::encode(const Preset& preset)
{
    try {
        return QByteArray::fromStdString(encodePreset(preset));
    } catch (const JsonEncodeError&) {
        return std::nullopt;
    }
}

// False when the preset cannot be encoded, has no path or cannot be written. Encoding comes first,
// so a preset that fails there leaves its existing file untouched.
bool PresetStore::write(const Preset& preset)
{
    const std::optional<QByteArray> bytes = encode(preset);
    return bytes && preset.filePath && StoredFile::write(filePath(preset), *bytes);
}

} // namespace ostrel

#include "moc_PresetStore.cpp"
