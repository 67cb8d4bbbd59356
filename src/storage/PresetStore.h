#pragma once
// The saved looks of the editor, one preset file each in "Presets" beside
// the unsaved folder, with their pictures in "PresetAssets", and the user's
// default preset for new recordings ("defaultPresetID" in the settings).
//
// Each editor tab owns one store. It reads the folder once, when it is made
// (after converting the older single "presets.json" once); afterwards its
// list changes only through its own operations, and every change is
// announced. Stores share the folders and the settings, not their lists:
// name clashes are judged against this store's list, file names against the
// disk.
//
// Nothing is reported: an unreadable folder lists nothing, corrupt or
// unreadable preset files are skipped and left in place, and failed writes
// keep the change in memory only. Files are replaced through a temporary
// name, so a failed write never leaves half a preset.
//
// Main thread only; file work is synchronous.

#include "model/EditorSettings.h"
#include "model/Preset.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace ostrel {

class PresetStore : public QObject {
    Q_OBJECT
public:
    // Reads the default id (malformed text is removed from the settings),
    // migrates the older presets file if that has not happened yet, and loads
    // the presets folder.
    explicit PresetStore(QObject* parent = nullptr);

    // Sorted by name when loaded; later additions go to the end and
    // replacements keep their place.
    const std::vector<Preset>& presets() const { return presets_; }

    std::optional<QUuid> defaultPresetID() const { return defaultPresetID_; }
    // Stored at once as upper-case UUID text, or removed when empty.
    void setDefaultPresetID(std::optional<QUuid> id);
    // The first listed preset with the default id, if any.
    std::optional<Preset> defaultPreset() const;

    // Creates a preset under the trimmed name, or updates the listed one that
    // bears it exactly. None for a blank name.
    std::optional<Preset> save(const QString& name, const EditorSettings& settings);
    // Replaces the look of the listed preset with this id, keeping its name,
    // file and place. None when the id is not listed.
    std::optional<Preset> update(const Preset& preset, const EditorSettings& settings);
    // Gives the listed preset a new name and a file of that name; the new
    // file is written before the old one is removed. Does nothing for a
    // blank or unchanged name or an id that is not listed.
    void rename(const Preset& preset, const QString& newName);
    // Adds a copy under a fresh id and the next free numbered name.
    std::optional<Preset> duplicate(const Preset& preset);
    // Moves the preset's file to the trash, drops it from the list and
    // clears the default when it was the default. Its picture stays.
    void deletePreset(const Preset& preset);
    // Adds the preset stored in the file at path under a fresh id (numbered
    // when its name is in the presets folder, which is read again first:
    // another store of the process may have added to it). A path through
    // links is read at its target. None when the file cannot be read or is
    // not a preset; the file itself is left untouched.
    std::optional<Preset> importPreset(const QString& path);
    // Reads the presets folder again, after another store of the process
    // changed it; whoever holds this store keeps holding the same one.
    void reload() { load(); }

    // The folders, created (with their parents) on every call; a failure to
    // create them is ignored.
    static QString presetsDirectory();
    static QString assetsDirectory();
    // The older single presets file, and its name once migrated.
    static QString legacyFilePath();
    static QString migratedLegacyFilePath();

signals:
    void presetsChanged();
    void defaultPresetIDChanged();

private:
    void load();
    void migrateLegacyStoreIfNeeded();
    // A free file for the name in the presets folder: the name's file base,
    // numbered from 2 while a file of that name exists on disk.
    static QString freePath(const QString& name);
    // "<name> 2", "<name> 3", ...: the first no listed preset bears.
    QString uniqueName(const QString& name) const;
    bool isListedName(const std::string& name) const;
    std::vector<Preset>::iterator findListed(const QUuid& id);
    static std::optional<QByteArray> encode(const Preset& preset);
    // Encodes and writes the preset to its filePath; false on any failure.
    static bool write(const Preset& preset);

    std::vector<Preset> presets_;
    std::optional<QUuid> defaultPresetID_;
};

} // namespace ostrel
