/*
 * Checks how recording metadata is coded, stored in files and tied to its companion files. Text
 * can be read three ways: RecordingMetadata::decode, fromJson on a parsed document, and
 * decodeWellFormedMetadata, a quick path that may give up. decodeBothWays runs all three on one
 * text and holds them to the same record, and the long case tables go through it. The file tests
 * cover failed writes, odd file types and size, and the companion tests decide which names may
 * lead to a path.
 */
#include "model/RecordingMetadata.h"

#include "model/RecordingMetadataFastDecoder.h"

#include "common/SmallFilesystem.h"
#include "common/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>
#include <sys/stat.h>

using namespace ostrel;
using ostrel::test::TempDir;
using ostrel::test::readAll;

namespace {

// Initialised before main, so the call comes ahead of all tests. Nothing reads the value, hence
// maybe_unused.
[[maybe_unused]] const bool ownMounts = ostrel::test::SmallFilesystem::enterOwnMountNamespace();

// The seven required keys in the order encode writes them and without spaces; a new record is
// compared with this text byte for byte.
const char* const minimal =
    R"({"version":2,"displayWidth":0,"displayHeight":0,"displayPointWidth":0,"displayPointHeight":0,"moves":[],"clicks":[]})";

// Every optional list, companion name and offset is filled, but isDeviceRecording is left alone.
// Stored text is compared with what this encodes to, so equal calls must give equal records.
RecordingMetadata fullRecord()
{
    RecordingMetadata m;
    m.displayWidth = 2880;
    m.displayHeight = 1800;
    m.displayPointWidth = 1440;
    m.displayPointHeight = 900;
    // The second move lies outside 0 to 1 on both axes and must come back unclamped.
    m.moves = {{0.0, 0.5, 0.5}, {0.016, -0.25, 1.3}};
    m.clicks = {{1.25, 0.1, 0.9, "left"}, {2, 0.2, 0.8, "right"}};
    // The three presses cover the three states of simple: absent, true and false.
    m.keys = std::vector<KeyPress>{{3.5, "\u2318S", std::nullopt}, {4, "Space", true}, {5, "a", false}};
    m.cameraFile = "Ostrel 2024-03-05 14.07.09 camera.mov";
    m.cameraOffset = 0.125;
    m.audioFile = "Ostrel 2024-03-05 14.07.09 audio.m4a";
    // An offset of zero is present and gets written, which is different from having none.
    m.audioOffset = 0.0;
    m.systemAudioFile = "Ostrel 2024-03-05 14.07.09 system.m4a";
    m.systemAudioOffset = 0.0;
    // The slashes in the picture text have to be escaped on writing and restored on reading.
    m.cursorShapes = std::vector<CursorShape>{{"iVBORw0KGgo/+/AAA=", 17, 23, 4.5, 1}};
    m.cursorShapeFrames = std::vector<CursorShapeFrame>{{0, 0}, {1.5, 0}};
    return m;
}

// Replaces or removes one top-level key of the minimal document.
std::string withKey(const char* key, const char* json)
{
    // ordered_json keeps the keys in their places. A null pointer removes the key, while the text
    // "null" stores a JSON null, and the tests need both.
    auto doc = nlohmann::ordered_json::parse(minimal);
    if (json)
        doc[key] = nlohmann::ordered_json::parse(json);
    else
        doc.erase(key);
    return doc.dump();
}

// The minimal document with more members after its own, written as text so
// that keys can repeat.
std::string withMembers(const std::string& members)
{
    const std::string text = minimal;
    // Cuts off the closing brace and adds it again behind the members, which must therefore begin
    // with a comma.
    return text.substr(0, text.size() - 1) + members + "}";
}

// The innermost array is empty. Inside withMembers the document's own object adds one level, so
// nested(63) reaches 64.
std::string nested(int depth)
{
    return std::string(depth, '[') + std::string(depth, ']');
}

// The decoder against the parsed document's: both fail, or both give the
// same record, which is returned. The quick path alone may give up on a
// document that decodes, but whatever it gives must be that record.
std::optional<RecordingMetadata> decodeBothWays(const std::string& text)
{
    // An optional stays empty when its decoder fails, so one comparison covers both the verdict
    // and the values.
    std::optional<RecordingMetadata> streamed;
    std::optional<RecordingMetadata> parsed;
    // Only JsonDecodeError counts as a refusal; any other exception escapes and fails the test.
    try {
        streamed = RecordingMetadata::decode(text);
    } catch (const JsonDecodeError&) {
    }
    try {
        parsed = RecordingMetadata::fromJson(parseJson(text));
    } catch (const JsonDecodeError&) {
    }
    EXPECT_EQ(streamed, parsed) << text;
    if (const auto quick = decodeWellFormedMetadata(text)) {
        // If the parsed side failed, its optional is empty and any record from the quick path is a
        // mismatch, so the quick path cannot accept what the full decoder refuses.
        EXPECT_EQ(quick, parsed) << text;
    }
    return streamed;
}

} // namespace

TEST(RecordingMetadata, NewRecordEncodesToTheRequiredKeysOnly)
{
    EXPECT_EQ(RecordingMetadata().encode(), minimal);
    EXPECT_EQ(RecordingMetadata::decode(minimal), RecordingMetadata());
}

TEST(RecordingMetadata, FullRecordRoundTripsAndEscapesSlashes)
{
    const RecordingMetadata m = fullRecord();
    const std::string text = m.encode();
    EXPECT_NE(text.find(R"("png":"iVBORw0KGgo\/+\/AAA=")"), std::string::npos) << text;
    EXPECT_NE(text.find(R"({"t":0.016,"x":-0.25,"y":1.3})"), std::string::npos) << text;
    EXPECT_NE(text.find(R"({"t":5,"s":"a","simple":false})"), std::string::npos) << text;
    EXPECT_EQ(text.find("deviceAudio"), std::string::npos);
    // Optionals without a value leave their key out instead of writing null.
    EXPECT_EQ(text.find("null"), std::string::npos);
    EXPECT_EQ(text.find('\n'), std::string::npos);

    const RecordingMetadata back = RecordingMetadata::decode(text);
    EXPECT_EQ(back, m);
    EXPECT_EQ(back.cursorShapes->front().png, "iVBORw0KGgo/+/AAA=");
    EXPECT_FALSE(back.keys->at(0).simple.has_value());
    // A stored false must not turn into absent, nor absent into false as the line above checks.
    EXPECT_EQ(back.keys->at(2).simple, false);
}

TEST(RecordingMetadata, OptionalKeysAbsentOrNullStayAbsent)
{
    // Here the key exists and holds null; it reads the same as a missing key.
    const std::string text = withKey("cameraFile", "null");
    const RecordingMetadata m = RecordingMetadata::decode(withKey("keys", "null"));
    EXPECT_FALSE(m.keys.has_value());
    EXPECT_FALSE(RecordingMetadata::decode(text).cameraFile.has_value());
    // A name without its offset stays without one; readers use 0.
    const auto named = RecordingMetadata::decode(withKey("audioFile", R"("a.m4a")"));
    EXPECT_EQ(named.audioFile, "a.m4a");
    EXPECT_FALSE(named.audioOffset.has_value());
    // Unknown keys are ignored; integers read as numbers.
    const auto extra = RecordingMetadata::decode(
        withKey("moves", R"([{"t":1,"x":0,"y":1,"pressure":3}])"));
    EXPECT_EQ(extra.moves, (MoveList{{1, 0, 1}}));
    // A whole number written with a fraction is still an integer.
    EXPECT_EQ(RecordingMetadata::decode(withKey("displayWidth", "1920.0")).displayWidth, 1920);
}

// Writers store a companion's file and offset together or neither; a file
// written before that rule with an offset alone still reads.
TEST(RecordingMetadata, ACompanionOffsetIsStoredOnlyWithItsFile)
{
    const std::optional<std::string> file = "a camera.mov";
    // The four arguments cover the rule: with a file, the offset is kept or becomes 0.0 when
    // missing; without a file, even a given offset is dropped.
    EXPECT_EQ(RecordingMetadata::companionOffset(file, 0.25), 0.25);
    EXPECT_EQ(RecordingMetadata::companionOffset(file, std::nullopt), 0.0);
    EXPECT_EQ(RecordingMetadata::companionOffset(std::nullopt, 0.0), std::nullopt);

    // Decoding does not apply that pairing rule, so a lone offset comes back as stored and no file
    // is made up for it.
    const auto old = decodeBothWays(withMembers(R"(,"cameraOffset":0,"audioOffset":0.5)"));
    ASSERT_TRUE(old);
    EXPECT_FALSE(old->cameraFile);
    EXPECT_EQ(old->cameraOffset, 0.0);
    EXPECT_EQ(old->audioOffset, 0.5);
}

TEST(RecordingMetadata, MalformedDocumentsFailAsAWhole)
{
    // A null json pointer means that the key is removed, not set to null.
    struct Case { const char* key; const char* json; };
    // Each row spoils one key of a document that otherwise decodes. 4294967296 is 2 to the power
    // 32, which a careless narrowing to 32 bits would turn into 0, so the range has to be checked
    // first. A bad member in a single list entry fails the document as well.
    const Case cases[] = {
        {"clicks", nullptr},
        {"version", nullptr},
        {"moves", R"({})"},
        {"version", "2.5"},
        {"version", R"("2")"},
        {"displayWidth", "4294967296"},
        {"displayHeight", "-1e300"},
        {"moves", R"([{"t":1,"x":0}])"},
        {"moves", R"([[1,0,0]])"},
        {"moves", R"([{"t":"1","x":0,"y":0}])"},
        {"moves", R"([{"t":null,"x":0,"y":0}])"},
        {"clicks", R"([{"t":1,"x":0,"y":0}])"},
        {"keys", R"([{"t":1,"simple":true}])"},
        {"keys", R"([{"t":1,"s":"a","simple":"yes"}])"},
        {"keys", R"({"t":1})"},
        {"cursorShapes", R"([{"png":"","w":1,"h":1,"hotX":0}])"},
        {"cursorShapeFrames", R"([{"t":1,"i":0.5}])"},
        {"cameraOffset", R"("0.5")"},
        {"isDeviceRecording", "1"},
    };
    for (const auto& c : cases)
        EXPECT_THROW(RecordingMetadata::decode(withKey(c.key, c.json)), JsonDecodeError)
            << c.key << " = " << (c.json ? c.json : "(absent)");
    // These fail before any key matters: no object, text cut short, a byte that is not UTF-8, and
    // a number beyond double range.
    for (const char* text : {"", "[]", "null", "{", "{\"version\":2", "\xff", R"({"version":1e400})"})
        EXPECT_THROW(RecordingMetadata::decode(text), JsonDecodeError) << text;
}

TEST(RecordingMetadata, NonFiniteNumbersFailToEncodeAndLeaveNoFile)
{
    TempDir dir;
    RecordingMetadata m;
    m.moves = {{std::nan(""), 0, 0}};
    EXPECT_THROW(m.encode(), JsonEncodeError);
    // encode throws, but write reports the same failure by returning false.
    EXPECT_FALSE(m.write(dir.file("bad.json")));
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST(RecordingMetadata, FilesWriteAndReadBack)
{
    TempDir dir;
    const QString path = dir.file("Ostrel 2024-03-05 14.07.09.json");
    ASSERT_TRUE(fullRecord().write(path));
    // The file holds exactly the encoded text, with nothing added around it.
    EXPECT_EQ(readAll(path), QByteArray::fromStdString(fullRecord().encode()));
    EXPECT_EQ(RecordingMetadata::read(path), fullRecord());

    // Missing, corrupt, truncated or not a plain file: no metadata.
    EXPECT_FALSE(RecordingMetadata::read(dir.file("missing.json")));
    EXPECT_FALSE(RecordingMetadata::read(dir.write("corrupt.json", "{\"version\":2,")));
    EXPECT_FALSE(RecordingMetadata::read(dir.write("truncated.json", readAll(path).left(100))));
    EXPECT_FALSE(RecordingMetadata::read(dir.path()));
    // Opening a FIFO to read normally waits for a writer, and none comes here, so read has to turn
    // it down rather than hang the test.
    const QString fifo = dir.file("fifo.json");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(RecordingMetadata::read(fifo));
    // Nor is a link at the name followed, to good metadata or to a FIFO.
    for (const QString& target : {path, fifo}) {
        // The link's name is built from its target's, so the two links made in this loop do not
        // collide.
        const QString link = dir.file(QFileInfo(target).fileName() + " link.json");
        ASSERT_TRUE(QFile::link(target, link));
        EXPECT_FALSE(RecordingMetadata::read(link)) << link.toStdString();
    }
}

// A full disk used to leave an empty file in place of the old one, with the
// write reported as done.
TEST(RecordingMetadata, AWriteTheDiskHasNoRoomForFailsAndKeepsTheOldFile)
{
    ostrel::test::SmallFilesystem disk(1024 * 1024);
    // Adds to a failure message which kind of limit was in force, since the disk is not mounted in
    // every environment.
    SCOPED_TRACE(disk.isMounted() ? "on a full tmpfs" : "under a file-size limit");
    const QString path = disk.path() + "/rec.json";
    ASSERT_TRUE(fullRecord().write(path));
    const QByteArray before = readAll(path);
    // Small enough to sit in a write buffer until the file is closed.
    RecordingMetadata longer = fullRecord();
    // One more move makes the new record differ from the old, so the bytes on disk tell which of
    // them is there.
    longer.moves.push_back({5, 0.25, 0.75});

    // The order matters: the old file must exist before the disk is filled, and the space is given
    // back before the checks so that the last write can succeed.
    disk.fill();
    EXPECT_FALSE(longer.write(path));
    disk.empty();
    EXPECT_EQ(readAll(path), before);
    // Hidden entries are listed too, so a temporary file with a leading dot would be noticed.
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"rec.json"})
        << "the unfinished file stayed behind";

    // The same record now fits, so the earlier failure was about space and left nothing that
    // blocks a retry.
    ASSERT_TRUE(longer.write(path));
    EXPECT_EQ(RecordingMetadata::read(path), longer);
}

TEST(RecordingMetadata, OversizedFilesAreRefusedUnread)
{
    TempDir dir;
    const QString path = dir.file("huge.json");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file starts with a complete document, and the zero bytes after it would end the text.
    // Its content alone would decode, so only the size, one byte over the maximum, is the reason
    // to refuse it.
    file.write(minimal);
    ASSERT_TRUE(file.resize(RecordingMetadata::maximumFileBytes + 1)); // sparse: costs no disk
    file.close();
    EXPECT_FALSE(RecordingMetadata::read(path));
}

TEST(RecordingMetadata, CompanionPathsTakeOnlyExistingBareNames)
{
    TempDir outside;
    TempDir dir;
    const QString camera = dir.write("rec camera.mov", "x");
    dir.write("sub/inner.mov", "x");
    // This file exists, so its absolute path in the list below is refused for its form and not
    // because nothing is there.
    const QString secret = outside.write("secret.mov", "x");

    EXPECT_EQ(RecordingMetadata::companionPath(dir.path(), "rec camera.mov"), camera);
    // Two dots inside a name do not lead to the parent folder; only the whole name ".." does.
    EXPECT_TRUE(RecordingMetadata::isBareFileName("a..b.mov"));

    // Most of these fail for their form. "sub" is a plain name but a folder, and "missing.mov"
    // names nothing. The last is 16 bytes long with a NUL after the 14 of "rec camera.mov", so it
    // would match the real file if it were cut at the NUL.
    const std::optional<std::string> refused[] = {
        std::nullopt, "", ".", "..", "missing.mov", "sub", "sub/inner.mov", "../secret.mov",
        secret.toStdString(), "sub\\inner.mov", std::string("rec camera.mov\0x", 16),
    };
    for (const auto& name : refused)
        EXPECT_TRUE(RecordingMetadata::companionPath(dir.path(), name).isEmpty()) << name.value_or("(none)");
}

TEST(RecordingMetadata, CompanionPathsRefuseLinks)
{
    TempDir outside;
    TempDir dir;
    const QString secret = outside.write("secret.mov", "x");
    const QString inner = dir.write("inner.mov", "x");
    ASSERT_TRUE(QFile::link(secret, dir.file("outside.mov")));
    ASSERT_TRUE(QFile::link("/etc/passwd", dir.file("link.m4a")));
    // This target lies in the same folder and could be named directly; the link to it is refused
    // all the same.
    ASSERT_TRUE(QFile::link(inner, dir.file("inner link.mov")));
    ASSERT_TRUE(QFile::link("missing.mov", dir.file("dangling.mov")));
    for (const char* name : {"outside.mov", "link.m4a", "inner link.mov", "dangling.mov"})
        EXPECT_TRUE(RecordingMetadata::companionPath(dir.path(), std::string(name)).isEmpty()) << name;

    // The folder itself may be reached through a link.
    const QString linkedFolder = outside.file("linked folder");
    ASSERT_TRUE(QFile::link(dir.path(), linkedFolder));
    // The path keeps the folder as the caller wrote it and is not resolved to the real one.
    EXPECT_EQ(RecordingMetadata::companionPath(linkedFolder, "inner.mov"), linkedFolder + "/inner.mov");
}

TEST(RecordingMetadata, StreamedDecodingKeepsTheDocumentRules)
{
    // decodes is the verdict expected of RecordingMetadata::decode; the helper checks that parsing
    // the whole document agrees.
    struct Case { std::string text; bool decodes; };
    // The inside of a complete move without its braces, so that a row can add members before
    // closing it.
    const std::string move = R"("t":1,"x":0,"y":0)";
    // The limit of 64 levels counts from the document's object. A future key may therefore hold
    // nested(63), as 1 + 63 = 64. Inside a move, the document, the list and the record already use
    // three, so nested(61) fits and nested(62) does not. Integers written with a fraction or
    // exponent are taken at 1e15 and refused at 1e16, while plain ones may use the full signed
    // 64-bit range where the field is that wide.
    const Case cases[] = {
        // Nulls inside records: absent, so fatal only for required keys.
        {withMembers(R"(,"moves":[{)" + move + R"(,"pressure":null}])"), true},
        {withMembers(R"(,"keys":[{"t":1,"s":"a","simple":null}])"), true},
        {withMembers(R"(,"keys":[{"t":1,"s":null}])"), false},
        {withMembers(R"(,"clicks":[{"t":1,"x":0,"y":0,"button":null}])"), false},
        {withMembers(R"(,"moves":[null])"), false},
        {withMembers(R"(,"moves":[{)" + move + R"(},{"x":0,"y":0}])"), false},
        {withMembers(R"(,"moves":[{)" + move + "},1])"), false},
        {withMembers(R"(,"moves":[{)" + move + "},[]])"), false},
        {withMembers(R"(,"moves":[{"t":{},"x":0,"y":0}])"), false},
        {withMembers(R"(,"clicks":[{"t":1,"x":0,"y":0,"button":["left"]}])"), false},
        {withMembers(R"(,"keys":5)"), false},
        {withMembers(R"(,"cursorShapes":{})"), false},
        {withMembers(R"(,"cameraFile":{"name":"a.mov"})"), false},
        // Whole numbers with a fraction are integers; integers are numbers.
        {withMembers(R"(,"cursorShapeFrames":[{"t":1,"i":2.0}])"), true},
        {withMembers(R"(,"cursorShapeFrames":[{"t":1,"i":-0.0}])"), true},
        {withMembers(R"(,"cursorShapeFrames":[{"t":1,"i":1e15}])"), true},
        {withMembers(R"(,"cursorShapeFrames":[{"t":1,"i":1e16}])"), false},
        {withMembers(R"(,"displayPointWidth":-2147483648.0)"), true},
        {withMembers(R"(,"cameraOffset":3)"), true},
        // Huge numbers.
        {withMembers(R"(,"cursorShapeFrames":[{"t":1,"i":9223372036854775807}])"), true},
        {withMembers(R"(,"cursorShapeFrames":[{"t":1,"i":-9223372036854775808}])"), true},
        {withMembers(R"(,"cursorShapeFrames":[{"t":1,"i":9223372036854775808}])"), false},
        {withMembers(R"(,"cursorShapeFrames":[{"t":1,"i":99999999999999999999}])"), false},
        {withMembers(R"(,"moves":[{"t":18446744073709551615,"x":99999999999999999999,"y":-1e308}])"), true},
        {withMembers(R"(,"displayWidth":2147483648)"), false},
        {withMembers(R"(,"moves":[{"t":1e400,"x":0,"y":0}])"), false},
        // Unknown keys are skipped whatever they hold, up to the nesting limit.
        {withMembers(R"(,"future":{"moves":5,"a":[{"version":"x"},null,[[]]]})"), true},
        {withMembers(R"(,"moves":[{)" + move + R"(,"extra":{"t":"no","list":[1,{"x":[]}]}}])"), true},
        {withMembers(R"(,"future":)" + nested(63)), true},
        {withMembers(R"(,"future":)" + nested(64)), false},
        {withMembers(R"(,"moves":[{)" + move + R"(,"u":)" + nested(61) + "}]"), true},
        {withMembers(R"(,"moves":[{)" + move + R"(,"u":)" + nested(62) + "}]"), false},
        {withMembers(R"(,"future":)" + std::string(63, '[') + "1" + std::string(63, ']')), true},
        // Strings: escapes, embedded NUL, surrogate pairs and lone halves.
        {withMembers(R"(,"keys":[{"t":1,"s":"\ud83d\ude00\u0000\/x"}])"), true},
        {withMembers(R"(,"keys":[{"t":1,"s":"\ud800"}])"), false},
        {withMembers(R"(,"keys":[{"t":1,"s":"\udc00"}])"), false},
        {withMembers(",\"keys\":[{\"t\":1,\"s\":\"\xed\xa0\x80\"}]"), false},
        {"\xef\xbb\xbf" + std::string(minimal), true},
        {withMembers(",\"cameraFile\":\"a\x01z\""), false},
        // A NUL after the object ends the text, as in a C string; the quick
        // path refuses it and leaves the verdict to the full decoder.
        {std::string(minimal) + std::string(1, '\0'), true},
        // A repeated key keeps its last value; earlier ones are not checked.
        {withMembers(R"(,"version":"x","version":3)"), true},
        {withMembers(R"(,"version":null)"), false},
        {withMembers(R"(,"moves":[{"t":"bad"}],"moves":[{)" + move + "}]"), true},
        {withMembers(R"(,"moves":[{)" + move + R"(}],"moves":{})"), false},
        {withMembers(R"(,"moves":[{"t":"bad","x":0,"t":2,"y":1}])"), true},
        {withMembers(R"(,"moves":[{"t":2,"x":0,"y":1,"t":null}])"), false},
        {withMembers(R"(,"keys":[{"t":1,"s":"a","simple":true,"simple":null}],"keys":[{"t":2,"s":"b"}])"), true},
        {withMembers(R"(,"keys":[{"t":1,"s":"a"}],"keys":null)"), true},
        {withMembers(R"(,"isDeviceRecording":1,"isDeviceRecording":true)"), true},
        // Keys are compared after unescaping; the text must end with the object.
        {withMembers(R"(,"moves":[{"\u0074":1,"x":0,"y":0}])"), true},
        {std::string(minimal) + " \n", true},
        {std::string(minimal) + "{}", false},
        {std::string(minimal) + "x", false},
        {"2", false},
        {"\"text\"", false},
        {R"([{"version":2}])", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeBothWays(c.text).has_value(), c.decodes) << c.text;

    // The values the rules above give.
    const auto last = decodeBothWays(withMembers(R"(,"moves":[{"t":"bad","x":0,"t":2,"y":1}],"version":"x","version":3)"));
    // Stops the test here on a failed decode, since the lines below read through the optional.
    ASSERT_TRUE(last);
    // The bad first "t" is replaced by the later 2 before it can count, and version ends as 3 in
    // the same way.
    EXPECT_EQ(last->moves, (MoveList{{2, 0, 1}}));
    EXPECT_EQ(last->version, 3);
    const auto keys = decodeBothWays(
        withMembers(R"(,"keys":[{"t":1,"s":"a","simple":true,"simple":null},{"t":2,"s":"b","simple":true},{"t":3,"s":"c"}])"));
    ASSERT_TRUE(keys);
    // A repeated null clears the true before it. The third press has no flag of its own and must
    // not inherit the true of the second.
    EXPECT_EQ(keys->keys, (std::vector<KeyPress>{{1, "a", std::nullopt}, {2, "b", true}, {3, "c", std::nullopt}}));
    const auto frames = decodeBothWays(withMembers(R"(,"cursorShapeFrames":[{"t":1,"i":2.0}])"));
    ASSERT_TRUE(frames);
    EXPECT_EQ(frames->cursorShapeFrames->front().i, 2);
    // A list that is not in the text stays absent and does not become an empty one.
    EXPECT_FALSE(frames->keys.has_value());
    EXPECT_FALSE(frames->cursorShapes.has_value());

    // A whole recording, which takes the quick path, and every truncation
    // of a small one.
    decodeBothWays(fullRecord().encode());
    // decodeBothWays would let the quick path give up, so this line asks for its answer.
    EXPECT_EQ(decodeWellFormedMetadata(fullRecord().encode()), fullRecord());
    const std::string text = fullRecord().encode();
    // The lengths go up in steps of 7, starting with empty text. A shorter text lacks at least the
    // document's last brace, so none may decode.
    for (std::size_t length = 0; length < text.size(); length += 7)
        EXPECT_FALSE(decodeBothWays(text.substr(0, length))) << length;
}

TEST(RecordingMetadata, QuickPathReadsTheGrammarAsTheFullDecoderDoes)
{
    const std::string move = R"("t":1,"x":0,"y":0)";
    struct Case { std::string text; bool decodes; };
    // In these rows the quick path may give up but may not disagree. A number too small for a
    // double, such as 1e-400, is accepted, although 1e400 is an error. Strings under unknown keys
    // are checked like the others, so a lone surrogate half there still fails the document. A move
    // that begins with the usual t, x, y may go on with a repeated or unknown key, and then the
    // later "t" counts.
    const Case cases[] = {
        // Numbers: JSON's grammar only; "-0" is an integer there.
        {withMembers(R"(,"moves":[{"t":-0,"x":1E2,"y":1e+2},{"t":0.5e-3,"x":-0.0,"y":123456789012345678}])"), true},
        {withMembers(R"(,"moves":[{"t":2.2250738585072014e-308,"x":4.9e-324,"y":1.7976931348623157e308}])"), true},
        {withMembers(R"(,"moves":[{"t":01,"x":0,"y":0}])"), false},
        {withMembers(R"(,"moves":[{"t":1.,"x":0,"y":0}])"), false},
        {withMembers(R"(,"moves":[{"t":.5,"x":0,"y":0}])"), false},
        {withMembers(R"(,"moves":[{"t":+1,"x":0,"y":0}])"), false},
        {withMembers(R"(,"moves":[{"t":-,"x":0,"y":0}])"), false},
        {withMembers(R"(,"moves":[{"t":1e,"x":0,"y":0}])"), false},
        {withMembers(R"(,"moves":[{"t":1e+,"x":0,"y":0}])"), false},
        {withMembers(R"(,"moves":[{"t":--1,"x":0,"y":0}])"), false},
        {withMembers(R"(,"moves":[{"t":0x10,"x":0,"y":0}])"), false},
        {withMembers(R"(,"moves":[{"t":NaN,"x":0,"y":0}])"), false},
        {withMembers(R"(,"moves":[{"t":-Infinity,"x":0,"y":0}])"), false},
        {withMembers(R"(,"moves":[{"t":1e-400,"x":0,"y":0}])"), true},
        // Records that start as recorders write them and then differ.
        {withMembers(R"(,"moves":[{"t":1,"x":2,"y":3,"t":4}])"), true},
        {withMembers(R"(,"moves":[{"t":1,"x":2,"y":3 },{"t":1,"x":2,"y":3,"more":[{}]}])"), true},
        {withMembers(R"(,"moves":[{"t":1,"x":2,"y":99999999999999999999}])"), true},
        {withMembers(R"(,"moves":[{"t":1,"x":2,"y":"3"}])"), false},
        {withMembers(R"(,"moves":[{"t":1,"x":2}])"), false},
        {withMembers(R"(,"moves":[{"t":1,"x":2,"y":3)"), false},
        // Literals and separators.
        {withMembers(R"(,"isDeviceRecording":tru)"), false},
        {withMembers(R"(,"isDeviceRecording":True)"), false},
        {withMembers(R"(,"isDeviceRecording":nulls)"), false},
        {withMembers(R"(,"isDeviceRecording":false)"), true},
        {withMembers(R"(,"moves":[{)" + move + "},])"), false},
        {withMembers(R"(,"moves":[{)" + move + ",}])"), false},
        {withMembers(R"(,"moves":[{)" + move + "}}]"), false},
        {withMembers(R"(,"moves":[{)" + move + "}"), false},
        {withMembers(R"(,"moves":[{"t" 1,"x":0,"y":0}])"), false},
        {withMembers(R"(,"moves":[{"t":1 "x":0,"y":0}])"), false},
        {withMembers(R"(,"moves":[{t:1,"x":0,"y":0}])"), false},
        {withMembers(R"(,"moves":[{)" + move + "} {" + move + "}]"), false},
        {withMembers(R"(,"future":[1,,2])"), false},
        {withMembers(R"(,"future":{"a":1,"a":[true,false,null,"x",{}]})"), true},
        {withMembers(R"(,"":1,"moves":[{"":2,)" + move + "}]"), true},
        {withMembers(",\r\n\t\"moves\" :\n[ {\t\"t\" : 1 ,\"x\":0 , \"y\":0 } ] "), true},
        {withMembers(",\f\"moves\":[]"), false},
        // Strings: escapes, raw control characters, bad or lone escapes.
        {withMembers(R"(,"cameraFile":"\"\\\/\b\f\n\r\t\u00e9\u20AC\uD83D\uDE00")"), true},
        {withMembers(R"(,"cameraFile":"\x")"), false},
        {withMembers(R"(,"cameraFile":"\u12G4")"), false},
        {withMembers(R"(,"cameraFile":"\u12")"), false},
        {withMembers(R"(,"cameraFile":"\ud83d\u0041")"), false},
        {withMembers(R"(,"cameraFile":"\ud83d")"), false},
        {withMembers(R"(,"cameraFile":"\ude00\ud83d")"), false},
        {withMembers(R"(,"future":"\ud800x")"), false},
        {withMembers(",\"cameraFile\":\"a\tb\""), false},
        {withMembers(",\"cameraFile\":\"a\x7f\xc3\xa9\""), true},
        {withMembers(",\"cameraFile\":\"\xc3\""), false},
        {withMembers(",\"cameraFile\":\"\xf4\x90\x80\x80\""), false},
        {withMembers(",\"cameraFile\":\"\xc0\xaf\""), false},
        {withMembers(",\xc3\xa9:1"), false},
        {withMembers(R"(,"moves":[{"\u0074":1,"\u0078":0,"y":0,"\u0074":2}])"), true},
        {withMembers(R"(,"mo\u0076es":[{"t":3,"x":0,"y":0}])"), true},
        {withMembers(R"(,"version":"unterminated)"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeBothWays(c.text).has_value(), c.decodes) << c.text;

    // Values, not only verdicts: escapes undone, numbers as parseJson reads them.
    const auto strings = decodeBothWays(withMembers(R"(,"cameraFile":"\"\\\/\b\f\n\r\t\u00e9\u20AC\uD83D\uDE00")"));
    ASSERT_TRUE(strings);
    // Hex digits are read in both cases. The pair D83D DE00 joins into one character: 0x10000 +
    // 0x3D * 0x400 + 0x200 = 0x1F600.
    EXPECT_EQ(strings->cameraFile, "\"\\/\b\f\n\r\t\u00e9\u20ac\U0001F600");
    const auto renamed = decodeBothWays(withMembers(R"(,"mo\u0076es":[{"t":3,"x":0,"y":0}])"));
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->moves, (MoveList{{3, 0, 0}}));
    const auto numbers = decodeBothWays(withMembers(R"(,"moves":[{"t":0.1,"x":1e-7,"y":123456789012345678}])"));
    ASSERT_TRUE(numbers);
    // The last number has more digits than a double can hold, so it must round to the same double
    // as the literal.
    EXPECT_EQ(numbers->moves, (MoveList{{0.1, 1e-7, 123456789012345678.0}}));
    const auto repeated = decodeBothWays(withMembers(R"(,"moves":[{"t":1,"x":2,"y":3,"t":4},{"t":5,"x":6,"y":7}])"));
    ASSERT_TRUE(repeated);
    // The repeated "t" changes 1 to 4 and leaves x and y alone; the next move starts afresh.
    EXPECT_EQ(repeated->moves, (MoveList{{4, 2, 3}, {5, 6, 7}}));
}

TEST(RecordingMetadata, QuickPathAnswersForWhatRecordersWrite)
{
    // The files the recorder writes, and the same laid out by hand, with
    // unknown keys and repeats, must not fall back to the slow decoder.
    RecordingMetadata many = fullRecord();
    // Dividing by 60.0 gives mostly long fractions, so the 500 moves test the reading of
    // full-length numbers as well as a longer list.
    for (int i = 0; i < 500; ++i)
        many.moves.push_back({i / 60.0, i * 0.001, 1 - i * 0.001});
    auto pretty = nlohmann::ordered_json::parse(fullRecord().encode());
    // Adds a key the decoder does not know, with a list, an object and a null inside it, which the
    // quick path has to skip over.
    pretty["future"] = {{"nested", {1, 2, {{"a", nullptr}}}}};
    // Compact text, a long list, indented text with an unknown key, and repeated keys: the quick
    // path has to answer for each.
    const std::string texts[] = {
        fullRecord().encode(),
        many.encode(),
        pretty.dump(4),
        withMembers(R"(,"moves":[{"t":"bad"}],"moves":[{"t":2,"x":0,"y":1,"t":3}])"),
    };
    for (const auto& text : texts) {
        const auto quick = decodeWellFormedMetadata(text);
        // An empty answer is a failure here, unlike in decodeBothWays, where giving up is allowed.
        ASSERT_TRUE(quick) << text;
        EXPECT_EQ(*quick, RecordingMetadata::fromJson(parseJson(text))) << text;
    }
    // Compared with the record itself, so that an error shared with the full decoder would show
    // too.
    EXPECT_EQ(decodeWellFormedMetadata(many.encode()), many);
}

TEST(RecordingMetadata, QuickPathAgreesOnEverySingleByteChange)
{
    // Each byte of a small recording replaced by each of the grammar's
    // characters, or left out: the two decoders agree on every variant.
    const std::string text = fullRecord().encode();
    // The eighteen replacements include a control character, which a JSON string may not hold raw,
    // and a byte that begins a two-byte UTF-8 sequence.
    const std::string replacements = "\"\\,:{}[]0-e.+ nt\x01\xc3";
    for (std::size_t at = 0; at < text.size(); ++at) {
        for (const char c : replacements) {
            // Each variant starts from a fresh copy, so changes never add up.
            std::string changed = text;
            changed[at] = c;
            // The returned record is not needed, because the comparison is made inside the helper;
            // many of the variants do not decode, and that is fine as long as the decoders agree.
            decodeBothWays(changed);
        }
        // The same position once more, with its byte left out and the rest moved up.
        decodeBothWays(text.substr(0, at) + text.substr(at + 1));
    }
}
