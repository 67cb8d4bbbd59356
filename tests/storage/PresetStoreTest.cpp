/*
 * Runs PresetStore against real folders and settings, covering the whole life of a preset: saving,
 * loading, renaming, duplicating, importing, deleting, migrating older data and choosing a
 * default. State lives outside the store object, in the data folder and in AppSettings, so the
 * fixture wipes both before a test starts. A test can plant files first and then construct a
 * store, which lists what it finds on disk. Results are checked from three sides: the Preset a
 * call returns, the store's own list, and the file decoded again. A second store built in the same
 * test plays the part of the next program start and shows what was really persisted.
 */
#include "storage/PresetStore.h"

#include "model/Uuid.h"
#include "platform/desktop/AppSettings.h"
#include "storage/RecordingStore.h"
#include "storage/StoredFile.h"

#include "WithoutRootOverrides.h"
#include "common/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace ostrel;
using ostrel::test::readAll;
using ostrel::test::TempDir;
using ostrel::test::WithoutRootOverrides;

namespace {

// The top colour is the one value that varies, so a test can tell which look ended up in a preset
// or a file by comparing bgTopHex alone. No picture path is set here; tests about pictures add
// their own.
EditorSettings look(std::uint32_t top)
{
    EditorSettings settings;
    settings.bgTopHex = top;
    settings.bgBottomHex = 0x000000;
    settings.paddingFraction = 0.05;
    return settings;
}

// Expects the base name in its cleaned form, "Web-Mobile- Dark" rather than "Web/Mobile: Dark",
// because nothing is replaced here.
QString presetFile(const QString& base)
{
    return PresetStore::presetsDirectory() + '/' + base + ".ostrelpreset";
}

// Uses uuidText, the spelling the tests also expect for the stored default id, so that expected
// paths agree in letter case on a case-sensitive file system.
QByteArray idText(const QUuid& id)
{
    return QByteArray::fromStdString(uuidText(id));
}

// The path a preset's first picture gets. It no longer holds once the preset is updated with a
// different picture, which is stored under another name.
QString assetPath(const QUuid& id, const QString& extension)
{
    return PresetStore::assetsDirectory() + '/' + QString::fromLatin1(idText(id)) + '.' + extension;
}

// A preset without a file gives a null string, so a comparison with an expected path fails cleanly
// instead of dereferencing an empty optional.
QString pathOf(const Preset& preset)
{
    return preset.filePath ? StoredFile::fromFilesystem(*preset.filePath) : QString();
}

// No picture path reads as an empty string, which makes a comparison with an expected path fail
// rather than throw.
QString imagePathOf(const Preset& preset)
{
    return QString::fromStdString(preset.settings.bgImagePath.value_or(""));
}

// Keeps the store's order, so comparing with a QStringList checks the sorting or the position of a
// preset as well as its name.
QStringList names(const PresetStore& store)
{
    QStringList list;
    for (const Preset& preset : store.presets())
        list.append(QString::fromStdString(preset.name));
    return list;
}

// Hidden files are listed too, so a temporary file left in the folder would show up in the
// comparisons. Sorting by file name makes the result independent of the order in the store.
QStringList presetFiles()
{
    return QDir(PresetStore::presetsDirectory()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Writes a preset file straight into the presets folder, as another tab or
// an older version would have.
void plant(const QString& fileName, const Preset& preset)
{
    // A failed ASSERT returns from this helper and not from the calling test, which goes on but is
    // marked as failed. The file is closed when it goes out of scope, so its bytes are on disk
    // before a store is constructed.
    QFile file(PresetStore::presetsDirectory() + '/' + fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(encodePreset(preset)));
}

// Sets no file path and adds the preset to no store. Tests use the result both as content to plant
// and as a preset the store does not list.
Preset named(const std::string& name, std::uint32_t top = 0x101010)
{
    Preset preset;
    preset.name = name;
    preset.settings = look(top);
    return preset;
}

// Gives each test empty storage. A preset, a default id or a migration flag left by one test would
// otherwise change what the next test's store loads.
class PresetStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir(RecordingStore::dataDirectory()).removeRecursively();
        // A Gone.ostrelpreset left in the trash by an earlier run would let the deletion test pass
        // without anything having been trashed. The path is built from XDG_DATA_HOME, so the test
        // environment has to set it.
        QDir(qEnvironmentVariable("XDG_DATA_HOME") + "/Trash").removeRecursively();
        AppSettings::remove("defaultPresetID");
        // A store sets this flag even when it finds nothing to migrate. Without the reset, the
        // migration tests would skip the older file they have just written.
        AppSettings::remove("presetsMigratedToFiles");
        // Saved presets carry this version in their app field, and the first test compares it.
        QCoreApplication::setApplicationVersion("1.2.3");
    }

    // Holds what lies outside the store: pictures, files to import and sources for copies.
    TempDir dir_;
};

} // namespace

// One store serves all the cases in turn, so a case can meet the presets saved before it. The name
// keeps what the user typed apart from surrounding blanks, while the file name is also cleaned and
// shortened.
TEST_F(PresetStoreTest, SavingNamesTheFileAfterThePreset)
{
    struct Case {
        QString typed;
        std::string name;
        QString fileBase;
    };
    // Two different letters make the cut visible: the first 60 of the 100 characters are 40 times
    // "a" and 20 times "b". The preset's name keeps all 100.
    const QString hundred = QString(40, 'a') + QString(60, 'b');
    // Flags are one character of 8 UTF-8 bytes: 60 of them would pass the
    // character bound and still overrun a file name's 255 bytes.
    const QString flag = QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA");
    // 70 flags take 560 bytes. The expected file base keeps 25 of them, 200 bytes, and with the 13
    // bytes of ".ostrelpreset" the file name comes to 213, below the limit of 255. The cut has to
    // fall between two flags, as half a flag would be another character.
    const QString flags = flag.repeated(70);
    // The second case trims to "Look", which the first has already saved, so it updates that
    // preset and expects the same file again. ".." needs no replacement, since the extension turns
    // it into the ordinary file name "...ostrelpreset".
    const std::vector<Case> cases = {
        {"Look", "Look", "Look"},
        {" \tLook \u00a0", "Look", "Look"},
        {"Web/Mobile: Dark", "Web/Mobile: Dark", "Web-Mobile- Dark"},
        {"..", "..", ".."},
        {hundred, hundred.toStdString(), hundred.left(60)},
        {flags, flags.toStdString(), flag.repeated(25)},
    };
    PresetStore store;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        const auto saved = store.save(c.typed, look(0x123456));
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->name, c.name);
        EXPECT_EQ(pathOf(*saved), presetFile(c.fileBase));
        EXPECT_EQ(saved->format, 1);
        EXPECT_EQ(saved->app, "1.2.3");
        // Newly saved presets go to the end of the list and are not sorted in. The second case
        // passes too, because "Look" is still the one preset listed at that point.
        EXPECT_EQ(store.presets().back(), *saved);
        const Preset onDisk = decodePreset(readAll(pathOf(*saved)).toStdString());
        EXPECT_EQ(onDisk.id, saved->id);
        EXPECT_EQ(onDisk.settings, saved->settings);
    }
}

TEST_F(PresetStoreTest, BlankNamesSaveNothing)
{
    PresetStore store;
    int changes = 0;
    // Counts the signals, since a refused save must not tell listeners to refresh a list that has
    // not changed.
    QObject::connect(&store, &PresetStore::presetsChanged, [&changes] { ++changes; });
    // Blanks are trimmed before the name is judged, so a name of nothing but spaces or tabs counts
    // as empty.
    EXPECT_FALSE(store.save("   ", look(1)));
    EXPECT_FALSE(store.save("\t", look(1)));
    EXPECT_TRUE(store.presets().empty());
    EXPECT_TRUE(presetFiles().isEmpty());
    EXPECT_EQ(changes, 0);
}

// The name decides between a new preset and an update. An update keeps the id, the file and the
// place in the list, and replaces the look in memory and on disk.
TEST_F(PresetStoreTest, SavingAListedNameUpdatesThatPreset)
{
    PresetStore store;
    const auto first = store.save("Alpha", look(1));
    const auto look1 = store.save("Look", look(2));
    store.save("Omega", look(3));

    // The typed name is trimmed before it is looked up. Matching the raw text would miss "Look"
    // and add a second preset.
    const auto again = store.save("  Look ", look(0xABCDEF));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->id, look1->id);
    EXPECT_EQ(again->filePath, look1->filePath);
    EXPECT_EQ(names(store), (QStringList{"Alpha", "Look", "Omega"}));
    EXPECT_EQ(store.presets()[1].settings.bgTopHex, 0xABCDEFu);
    EXPECT_EQ(decodePreset(readAll(pathOf(*look1)).toStdString()).settings.bgTopHex, 0xABCDEFu);
    EXPECT_EQ(presetFiles(), (QStringList{"Alpha.ostrelpreset", "Look.ostrelpreset", "Omega.ostrelpreset"}));

    // This preset was never added to the store, so there is nothing to update and nothing is
    // returned.
    EXPECT_FALSE(store.update(named("Stranger"), look(4)));
}

// The name in the list and the name of the file are settled separately: a file name already in use
// gets a number, while the preset keeps the name as typed.
TEST_F(PresetStoreTest, AFileOfTheSameNameOnDiskGetsANumber)
{
    plant("Look.ostrelpreset", named("Something else"));
    PresetStore store;
    // Named after the file's content, so "Look" is not a listed name.
    const auto saved = store.save("Look", look(1));
    EXPECT_EQ(saved->name, "Look");
    EXPECT_EQ(pathOf(*saved), presetFile("Look 2"));
}

TEST_F(PresetStoreTest, LoadingSortsByNameAndSkipsWhatIsNotAPreset)
{
    // The names are chosen to tell sorting rules apart. Plain text order would give "Look 1",
    // "Look 10", "look 2"; the expected order ignores case and reads the digits as numbers, so 2
    // comes before 10.
    plant("a.ostrelpreset", named("Look 10"));
    plant("b.ostrelpreset", named("look 2"));
    // A leading dot does not exclude a preset file, so this one is expected in the list and, by
    // its name, in first place.
    plant(".hidden.ostrelpreset", named("Look 1"));
    plant("c.OSTRELPRESET", named("Wrong case"));
    plant("d.json", named("Wrong extension"));
    // The copy holds a valid preset, so its ending alone keeps it out: ".ostrelpreset" has to come
    // last in the file name.
    QFile::copy(presetFile("a"), PresetStore::presetsDirectory() + "/e.ostrelpreset.bak");
    const QString corrupt = PresetStore::presetsDirectory() + "/corrupt.ostrelpreset";
    const QString noName = PresetStore::presetsDirectory() + "/noname.ostrelpreset";
    QFile::copy(dir_.write("c", "{\"id\": 12"), corrupt);
    // Valid JSON with an id and settings. The name is the one thing it lacks, which tests a
    // different refusal from the broken text above.
    const QByteArray withoutName = "{\"id\":\"" + idText(QUuid::createUuid()) + "\",\"settings\":{}}";
    QFile::copy(dir_.write("n", withoutName), noName);
    // A folder may carry the extension as well; it must not be listed as a preset.
    QDir().mkpath(PresetStore::presetsDirectory() + "/folder.ostrelpreset");

    PresetStore store;
    EXPECT_EQ(names(store), (QStringList{"Look 1", "look 2", "Look 10"}));
    EXPECT_EQ(pathOf(store.presets()[0]), presetFile(".hidden"));
    EXPECT_TRUE(QFileInfo::exists(corrupt)); // skipped, left in place
    EXPECT_TRUE(QFileInfo::exists(noName));
}

TEST_F(PresetStoreTest, UnknownKeysLoadAndAreDroppedOnTheNextWrite)
{
    Preset preset = named("Look");
    std::string text = encodePreset(preset);
    // The new key goes right behind the opening brace. Its trailing comma keeps the JSON valid
    // because the encoded keys follow it.
    text.insert(text.find('{') + 1, "\n  \"zExtra\" : [1, 2],");
    QFile file(presetFile("Look"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(text));
    // Closing writes out what is still buffered; the store constructed next reads the file from
    // disk.
    file.close();

    PresetStore store;
    ASSERT_EQ(store.presets().size(), 1u);
    // An update encodes the preset from its known fields, so a key the program does not know has
    // no place in the new file.
    store.update(store.presets()[0], look(7));
    EXPECT_FALSE(readAll(presetFile("Look")).contains("zExtra"));
}

TEST_F(PresetStoreTest, DuplicatesTakeTheNextFreeNumber)
{
    PresetStore store;
    const auto original = store.save("Look", look(1));
    const auto copy = store.duplicate(*original);
    EXPECT_EQ(copy->name, "Look 2");
    EXPECT_NE(copy->id, original->id);
    EXPECT_EQ(copy->settings, original->settings);
    EXPECT_EQ(pathOf(*copy), presetFile("Look 2"));
    // Duplicating the original again skips "Look 2", which the first copy has taken. The number
    // comes from what is free, not from how often a preset was copied.
    EXPECT_EQ(store.duplicate(*original)->name, "Look 3");
    EXPECT_EQ(names(store), (QStringList{"Look", "Look 2", "Look 3"}));
    EXPECT_EQ(presetFiles().size(), 3);
}

TEST_F(PresetStoreTest, ImportsUnderAFreshIdAndAFreeName)
{
    // Format and app differ from what a save would stamp, 1 and "1.2.3", so the checks below show
    // that an import keeps both values from the file.
    Preset foreign = named("Look", 0x445566);
    foreign.format = 9;
    foreign.app = "0.9";
    // The extension plays no part in an import the user asked for; the content decides.
    const QString source = dir_.write("shared.anything", QByteArray::fromStdString(encodePreset(foreign)));
    const QByteArray sourceBytes = readAll(source);

    PresetStore store;
    const auto first = store.importPreset(source);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name, "Look");
    EXPECT_NE(first->id, foreign.id);
    EXPECT_EQ(first->format, 9);
    EXPECT_EQ(first->app, "0.9");
    // The first import has taken the name "Look", so the second gets a number in its name as well
    // as in its file name. A save would have updated the listed preset instead.
    const auto second = store.importPreset(source);
    EXPECT_EQ(second->name, "Look 2");
    EXPECT_EQ(pathOf(*second), presetFile("Look 2"));
    EXPECT_EQ(readAll(source), sourceBytes);

    // Three ways to fail: a file with the right extension and the wrong content, a path with no
    // file, and a folder. Each returns nothing and leaves the two imported presets as the whole
    // list.
    EXPECT_FALSE(store.importPreset(dir_.write("junk.ostrelpreset", "not a preset")));
    EXPECT_FALSE(store.importPreset(dir_.file("missing.ostrelpreset")));
    EXPECT_FALSE(store.importPreset(dir_.path()));
    EXPECT_EQ(store.presets().size(), 2u);
}

// The file the user picks is theirs: a link to a preset (one kept in a
// synced folder and linked elsewhere) imports that preset, and a link to
// what is no file still imports nothing.
TEST_F(PresetStoreTest, ImportsAPresetTheUserReachesThroughALink)
{
    const QString source = dir_.write("kept.ostrelpreset", QByteArray::fromStdString(encodePreset(named("Linked"))));
    ASSERT_TRUE(QFile::link(source, dir_.file("link.ostrelpreset")));
    // A link to a link checks that the chain is followed to its end and not just for one step.
    ASSERT_TRUE(QFile::link(dir_.file("link.ostrelpreset"), dir_.file("link to link.ostrelpreset")));
    // Opening a FIFO that has no writer blocks the reader. An import that simply opened and read
    // it would hang the test instead of returning nothing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir_.file("pipe")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(dir_.file("pipe"), dir_.file("pipe.ostrelpreset")));

    PresetStore store;
    const auto imported = store.importPreset(dir_.file("link to link.ostrelpreset"));
    ASSERT_TRUE(imported);
    EXPECT_EQ(imported->name, "Linked");
    EXPECT_EQ(pathOf(*imported), presetFile("Linked"));
    // The store writes a regular file of its own; copying the link itself would tie the preset to
    // the user's file.
    EXPECT_FALSE(QFileInfo(presetFile("Linked")).isSymLink());
    EXPECT_FALSE(store.importPreset(dir_.file("pipe.ostrelpreset")));
    EXPECT_EQ(store.presets().size(), 1u);
}

TEST_F(PresetStoreTest, AnImportedPictureStaysInTheAssetsFolder)
{
    Preset foreign = named("Pictured");
    foreign.imageData = QByteArray("picture bytes");
    std::string text = encodePreset(foreign);
    // An extension that climbs out of the folder would lead the asset elsewhere if it were joined
    // to the path as it stands.
    text.insert(text.find('{') + 1, "\n  \"imageExt\" : \"../../escaped\",");
    // 14 is the length of the searched text, quotes, blanks and brace included, so the new key
    // lands directly inside the settings object.
    text.insert(text.find("\"settings\" : {") + 14, "\n    \"bgImagePath\" : \"/etc/passwd\",");
    const auto imported = PresetStore().importPreset(dir_.write("p.ostrelpreset", QByteArray::fromStdString(text)));
    ASSERT_TRUE(imported);
    // The odd extension gives way to "png", and the path in the file gives way to one built from
    // the preset's new id.
    EXPECT_EQ(imagePathOf(*imported), assetPath(imported->id, "png"));
    EXPECT_EQ(readAll(imagePathOf(*imported)), "picture bytes");
}

TEST_F(PresetStoreTest, RenamingKeepsIdAndPlaceAndMovesTheFile)
{
    PresetStore store;
    store.save("Alpha", look(1));
    const auto preset = store.save("Look", look(2));
    // Planted after the store was constructed, so the store does not list "Other". The file still
    // occupies its name on disk.
    plant("Taken.ostrelpreset", named("Other"));

    // Three renames without effect: the same name once trimmed, a blank name, and a preset the
    // store does not hold. The folder listing below would show a new file from any of them.
    store.rename(*preset, " Look ");
    store.rename(*preset, "  ");
    store.rename(named("Unlisted"), "Ghost");
    EXPECT_EQ(presetFiles(), (QStringList{"Alpha.ostrelpreset", "Look.ostrelpreset", "Taken.ostrelpreset"}));

    // No listed preset is called "Taken", so the name is accepted as it is, but the planted file
    // forces the new file to be "Taken 2".
    store.rename(*preset, "Taken");
    EXPECT_EQ(names(store), (QStringList{"Alpha", "Taken"}));
    EXPECT_EQ(store.presets()[1].id, preset->id);
    EXPECT_EQ(pathOf(store.presets()[1]), presetFile("Taken 2"));
    // "Taken 2" comes before "Taken." in the listing because a space sorts before a dot.
    EXPECT_EQ(presetFiles(), (QStringList{"Alpha.ostrelpreset", "Taken 2.ostrelpreset", "Taken.ostrelpreset"}));
    EXPECT_EQ(decodePreset(readAll(presetFile("Taken 2")).toStdString()).name, "Taken");

    // A rename that maps to its own file name still gets a fresh file first.
    store.rename(store.presets()[1], "Taken:2");
    // The colon becomes a dash in the file name, so the preset moves from "Taken 2" to "Taken-2",
    // and the file with the former name has to go.
    EXPECT_EQ(pathOf(store.presets()[1]), presetFile("Taken-2"));
    EXPECT_FALSE(QFileInfo::exists(presetFile("Taken 2")));
}

TEST_F(PresetStoreTest, ARenameThatCannotBeWrittenKeepsTheOldFile)
{
    PresetStore store;
    const auto preset = store.save("Look", look(2));
    const QByteArray before = readAll(presetFile("Look"));
    const QByteArray folder = QFile::encodeName(PresetStore::presetsDirectory());
    ::chmod(folder.constData(), 0555);
    {
        // Mode bits do not hold back root, so without this guard the rename would succeed when the
        // tests run as root. Its scope ends before the folder is made writable again.
        WithoutRootOverrides asUser;
        store.rename(*preset, "Renamed");
    }
    ::chmod(folder.constData(), 0755);
    EXPECT_EQ(names(store), QStringList{"Renamed"}); // the change lives in memory
    EXPECT_EQ(presetFiles(), QStringList{"Look.ostrelpreset"});
    // The file still holds the old name, so a store constructed now would list "Look".
    EXPECT_EQ(readAll(presetFile("Look")), before);
}

TEST_F(PresetStoreTest, DeletingTrashesTheFileAndClearsTheDefault)
{
    PresetStore store;
    const auto kept = store.save("Kept", look(1));
    const auto gone = store.save("Gone", look(2));
    store.setDefaultPresetID(kept->id);
    // Deleting some other preset must leave the default alone; deleting the default one, further
    // down, clears both the id in memory and the settings key.
    store.deletePreset(*gone);
    EXPECT_EQ(store.defaultPresetID(), kept->id);
    EXPECT_EQ(presetFiles(), QStringList{"Kept.ostrelpreset"});
    // In the freedesktop trash layout a trashed file lies below "files" under its own name, so its
    // presence here shows that it was moved and not erased.
    EXPECT_TRUE(QFileInfo::exists(qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/files/Gone.ostrelpreset"));

    store.deletePreset(*kept);
    EXPECT_FALSE(store.defaultPresetID());
    EXPECT_FALSE(AppSettings::contains("defaultPresetID"));
    EXPECT_TRUE(store.presets().empty());
}

TEST_F(PresetStoreTest, TheDefaultIdIsStoredInUpperCaseAndReadOnce)
{
    {
        PresetStore store;
        const auto preset = store.save("Look", look(1));
        int changes = 0;
        QObject::connect(&store, &PresetStore::defaultPresetIDChanged, [&changes] { ++changes; });
        store.setDefaultPresetID(preset->id);
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(AppSettings::stringValue("defaultPresetID").toStdString(), uuidText(preset->id));
        EXPECT_EQ(store.defaultPreset(), store.presets()[0]);
        // An id that belongs to no preset is accepted and kept. The lookup for the preset then
        // gives nothing.
        store.setDefaultPresetID(QUuid::createUuid());
        EXPECT_FALSE(store.defaultPreset()); // not listed
    }
    const QUuid id = QUuid::createUuid();
    // Lower case stands for a value stored in another spelling. A new store has to recognise the
    // id and write it back in the form uuidText gives.
    AppSettings::setValue("defaultPresetID", id.toString(QUuid::WithoutBraces).toLower());
    EXPECT_EQ(PresetStore().defaultPresetID(), id);
    EXPECT_EQ(AppSettings::stringValue("defaultPresetID").toStdString(), uuidText(id));

    // Text that is no id counts as no default, and the key is removed, so the next store does not
    // meet it again.
    AppSettings::setValue("defaultPresetID", "not a uuid");
    PresetStore store;
    EXPECT_FALSE(store.defaultPresetID());
    EXPECT_FALSE(store.defaultPreset());
    EXPECT_FALSE(AppSettings::contains("defaultPresetID"));
}

TEST_F(PresetStoreTest, PicturesTravelAsBytesAndLandInTheAssetsFolder)
{
    // The picture lies outside the data folder, so an equal path afterwards would mean that it was
    // not copied.
    const QString picture = dir_.write("holiday.jpg", "first picture");
    EditorSettings settings = look(1);
    settings.bgImagePath = picture.toStdString();
    PresetStore store;
    const auto saved = store.save("Pictured", settings);
    ASSERT_TRUE(saved);
    const QString asset = assetPath(saved->id, "jpg");
    EXPECT_EQ(imagePathOf(*saved), asset);
    EXPECT_EQ(readAll(asset), "first picture");
    EXPECT_EQ(saved->imageExt, "jpg");
    const QByteArray file = readAll(pathOf(*saved));
    // The file carries the picture's bytes and not its path. A path would mean nothing on another
    // computer, and the store works out the asset's path itself.
    EXPECT_FALSE(file.contains("bgImagePath"));
    EXPECT_EQ(decodePreset(file.toStdString()).imageData, QByteArray("first picture"));

    // Updating with the look as applied (pointing at the asset) keeps it.
    const auto same = store.update(*saved, saved->settings);
    EXPECT_EQ(imagePathOf(*same), asset);

    // Another picture of the same type gets a path of its own, and the old
    // asset, which saved projects may use, keeps its picture.
    settings.bgImagePath = dir_.write("beach.jpg", "second picture").toStdString();
    const auto changed = store.update(*saved, settings);
    // Both id and extension are unchanged here, so an asset name made of those two alone would
    // overwrite the first picture.
    EXPECT_NE(imagePathOf(*changed), asset);
    EXPECT_EQ(readAll(imagePathOf(*changed)), "second picture");
    EXPECT_EQ(readAll(asset), "first picture");

    // A new store finds the changed picture again, at the same path.
    PresetStore reloaded;
    EXPECT_EQ(imagePathOf(reloaded.presets()[0]), imagePathOf(*changed));

    // A picture that cannot be read leaves the preset without one; the path
    // stays in memory only.
    settings.bgImagePath = dir_.file("vanished.png").toStdString();
    const auto without = store.update(*saved, settings);
    // The earlier picture's bytes are dropped as well; keeping them would pair the new path with
    // an old picture.
    EXPECT_FALSE(without->imageData);
    EXPECT_EQ(imagePathOf(*without), dir_.file("vanished.png"));
    EXPECT_FALSE(readAll(pathOf(*saved)).contains("imageData"));
}

// A picture the user chose through a link (a system wallpaper is one) is
// the user's: the preset keeps its bytes, also after the store is read again.
TEST_F(PresetStoreTest, APictureReachedThroughALinkTravelsWithThePreset)
{
    ASSERT_TRUE(QFile::link(dir_.write("sunset.jpg", "linked picture"), dir_.file("wallpaper.jpg")));
    EditorSettings settings = look(1);
    settings.bgImagePath = dir_.file("wallpaper.jpg").toStdString();
    // This store is gone at the end of the line, so the store constructed below depends entirely
    // on what was written to disk.
    const auto saved = PresetStore().save("Linked", settings);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->imageData, QByteArray("linked picture"));
    EXPECT_EQ(saved->imageExt, "jpg");
    PresetStore reloaded;
    ASSERT_EQ(reloaded.presets().size(), 1u);
    EXPECT_EQ(readAll(imagePathOf(reloaded.presets()[0])), "linked picture");
    // The asset has to be a regular file, or it would change or vanish together with the user's
    // picture.
    EXPECT_FALSE(QFileInfo(imagePathOf(reloaded.presets()[0])).isSymLink());
}

TEST_F(PresetStoreTest, LoadingWritesMissingAssetsAsPngAndReusesPresentOnes)
{
    Preset preset = named("Pictured");
    // Bytes without an extension: the asset then gets "png", as the expected path below shows.
    preset.imageData = QByteArray("png bytes");
    plant("Pictured.ostrelpreset", preset);
    const QString asset = assetPath(preset.id, "png");

    // The store exists for this one expression; constructing it is what writes the asset.
    EXPECT_EQ(imagePathOf(PresetStore().presets()[0]), asset);
    EXPECT_EQ(readAll(asset), "png bytes");
    struct stat before {};
    ::stat(QFile::encodeName(asset).constData(), &before);
    EXPECT_EQ(imagePathOf(PresetStore().presets()[0]), asset);
    struct stat after {};
    ::stat(QFile::encodeName(asset).constData(), &after);
    // Renaming a new file over an old one changes the inode number, so equal numbers show that the
    // second load did not replace the asset that way.
    EXPECT_EQ(after.st_ino, before.st_ino); // not written again
}

TEST_F(PresetStoreTest, MigratesTheOlderPresetsFileOnce)
{
    const QString picture = dir_.write("old.gif", "gif bytes");
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    QDir().mkpath(RecordingStore::dataDirectory());
    EditorSettings pictured = look(2);
    pictured.bgImagePath = picture.toStdString();
    // The older format is a single JSON array whose records have an id, a name and settings. With
    // no format or app in them, the migrated presets are expected to have format 1 and no app.
    OrderedJson records = OrderedJson::array();
    records.push_back({{"id", uuidText(a)}, {"name", "Old: one"}, {"settings", toJson(look(1))}});
    records.push_back({{"id", uuidText(b)}, {"name", "Two"}, {"settings", toJson(pictured)}});
    const QByteArray legacy = QByteArray::fromStdString(writeJson(records, JsonStyle::Compact));
    QFile::copy(dir_.write("legacy", legacy), PresetStore::legacyFilePath());
    // A file from an earlier migration already has the target name. The check below expects it to
    // be replaced by the newer content, so it must not stop the move.
    QFile::copy(dir_.write("earlier", "earlier"), PresetStore::migratedLegacyFilePath());

    PresetStore store;
    EXPECT_EQ(names(store), (QStringList{"Old: one", "Two"}));
    EXPECT_EQ(store.presets()[0].id, a);
    EXPECT_EQ(store.presets()[0].format, 1);
    EXPECT_FALSE(store.presets()[0].app);
    EXPECT_EQ(pathOf(store.presets()[0]), presetFile("Old- one"));
    // The older record held just a path to the picture. Migration reads the file behind it, and
    // from then on the preset carries the bytes.
    EXPECT_EQ(store.presets()[1].imageData, QByteArray("gif bytes"));
    EXPECT_EQ(store.presets()[1].imageExt, "gif");
    EXPECT_FALSE(QFileInfo::exists(PresetStore::legacyFilePath()));
    EXPECT_EQ(readAll(PresetStore::migratedLegacyFilePath()), legacy);
    EXPECT_TRUE(AppSettings::boolValue("presetsMigratedToFiles"));

    // Once done, a new older file is left alone.
    QFile::copy(dir_.file("legacy"), PresetStore::legacyFilePath());
    // Still the two presets from the folder. Migrating this file again would restore presets the
    // user may since have deleted or changed.
    EXPECT_EQ(PresetStore().presets().size(), 2u);
    EXPECT_TRUE(QFileInfo::exists(PresetStore::legacyFilePath()));
}

TEST_F(PresetStoreTest, AnOlderFileThatDoesNotDecodeStaysForTheNextTry)
{
    QDir().mkpath(RecordingStore::dataDirectory());
    // Valid JSON, but the record has no settings. The older file stays where it is and the flag
    // stays unset, so a later start gets another chance to read it.
    const QByteArray withoutSettings = "[{\"id\":\"" + idText(QUuid::createUuid()) + "\",\"name\":\"No settings\"}]";
    QFile::copy(dir_.write("legacy", withoutSettings), PresetStore::legacyFilePath());
    PresetStore store;
    EXPECT_TRUE(store.presets().empty());
    EXPECT_TRUE(QFileInfo::exists(PresetStore::legacyFilePath()));
    EXPECT_FALSE(AppSettings::boolValue("presetsMigratedToFiles"));

    QFile::remove(PresetStore::legacyFilePath());
    PresetStore again;
    EXPECT_TRUE(AppSettings::boolValue("presetsMigratedToFiles")); // nothing to migrate
}
