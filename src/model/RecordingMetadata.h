#pragma once
// The recording's metadata file: the captured size, the pointer's path,
// clicks, key presses, cursor images and the companion media files with their
// start offsets. Stored as compact JSON whose keys are the field names below;
// an absent optional field is left out (no key, no null).
//
// Each record lists its fields once, with their keys, in `fields()` (as
// FieldRecord.h describes); the encoder and the three decoders walk those
// lists, so a key is named in one place only. The file keeps the order of
// the list.
//
// Decoding is strict: the seven required keys, and every key of the nested
// records except `simple`, must be present with the right type, or the whole
// document fails with JsonDecodeError. An absent or null optional key leaves
// the field absent; unknown keys are ignored; no defaults are filled in.
//
// Times are seconds since the tracker began sampling; positions are fractions
// of the captured area (top-left origin), not clamped.

#include "model/JsonReader.h"
#include "model/JsonWriter.h"
#include "platform/memory/HugePageAllocator.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace ostrel {

struct Move {
    double t = 0;
    double x = 0;
    double y = 0;
    bool operator==(const Move&) const = default;

    template <class Self, class Visitor>
    static void fields(Self& self, Visitor&& field)
    {
        field("t", self.t);
        field("x", self.x);
        field("y", self.y);
    }
};

// An hour's pointer samples are megabytes, written once as they are decoded.
using MoveList = std::vector<Move, memory::HugePageAllocator<Move>>;

struct Click {
    double t = 0;
    double x = 0;
    double y = 0;
    std::string button; // "left" or "right"
    bool operator==(const Click&) const = default;

    template <class Self, class Visitor>
    static void fields(Self& self, Visitor&& field)
    {
        field("t", self.t);
        field("x", self.x);
        field("y", self.y);
        field("button", self.button);
    }
};

struct KeyPress {
    double t = 0;
    std::string s;             // see KeyCaption, e.g. "Ctrl+S"
    std::optional<bool> simple; // true without Control, Alt or Super; writers never write false
    bool operator==(const KeyPress&) const = default;

    template <class Self, class Visitor>
    static void fields(Self& self, Visitor&& field)
    {
        field("t", self.t);
        field("s", self.s);
        field("simple", self.simple);
    }
};

struct CursorShape {
    std::string png; // standard Base64 of a PNG, no line breaks
    double w = 0;    // drawn size in points
    double h = 0;
    double hotX = 0; // hot spot from the top-left, in points
    double hotY = 0;
    bool operator==(const CursorShape&) const = default;

    template <class Self, class Visitor>
    static void fields(Self& self, Visitor&& field)
    {
        field("png", self.png);
        field("w", self.w);
        field("h", self.h);
        field("hotX", self.hotX);
        field("hotY", self.hotY);
    }
};

struct CursorShapeFrame {
    double t = 0;        // from this moment on the cursor looks like shape i
    std::int64_t i = 0;  // index into cursorShapes; decoding does not check
                         // it, so users check it against cursorShapes->size()
    bool operator==(const CursorShapeFrame&) const = default;

    template <class Self, class Visitor>
    static void fields(Self& self, Visitor&& field)
    {
        field("t", self.t);
        field("i", self.i);
    }
};

// The list each kind of record is kept in.
template <typename Record>
using MetadataList = std::conditional_t<std::is_same_v<Record, Move>, MoveList, std::vector<Record>>;

struct RecordingMetadata {
    static constexpr int currentVersion = 2;

    int version = currentVersion;
    int displayWidth = 0;       // video pixels
    int displayHeight = 0;
    int displayPointWidth = 0;  // captured area in points
    int displayPointHeight = 0;
    MoveList moves;
    std::vector<Click> clicks;
    std::optional<std::vector<KeyPress>> keys;
    // Companion files: bare file names in the metadata file's folder, each
    // with the seconds of the screen movie at which its time 0 plays.
    std::optional<std::string> cameraFile;
    std::optional<double> cameraOffset;
    std::optional<std::string> audioFile;
    std::optional<double> audioOffset;
    std::optional<std::string> systemAudioFile;
    std::optional<double> systemAudioOffset;
    std::optional<std::string> deviceAudioFile;
    std::optional<double> deviceAudioOffset;
    std::optional<bool> isDeviceRecording;
    std::optional<std::vector<CursorShape>> cursorShapes;
    std::optional<std::vector<CursorShapeFrame>> cursorShapeFrames;

    bool operator==(const RecordingMetadata&) const = default;

    template <class Self, class Visitor>
    static void fields(Self& self, Visitor&& field)
    {
        field("version", self.version);
        field("displayWidth", self.displayWidth);
        field("displayHeight", self.displayHeight);
        field("displayPointWidth", self.displayPointWidth);
        field("displayPointHeight", self.displayPointHeight);
        field("moves", self.moves);
        field("clicks", self.clicks);
        field("keys", self.keys);
        field("cameraFile", self.cameraFile);
        field("cameraOffset", self.cameraOffset);
        field("audioFile", self.audioFile);
        field("audioOffset", self.audioOffset);
        field("systemAudioFile", self.systemAudioFile);
        field("systemAudioOffset", self.systemAudioOffset);
        field("deviceAudioFile", self.deviceAudioFile);
        field("deviceAudioOffset", self.deviceAudioOffset);
        field("isDeviceRecording", self.isDeviceRecording);
        field("cursorShapes", self.cursorShapes);
        field("cursorShapeFrames", self.cursorShapeFrames);
    }

    // Files larger than this are refused unread.
    static constexpr qint64 maximumFileBytes = qint64(512) * 1024 * 1024;

    // JSON form. toJson/encode throw JsonEncodeError for a number that is not
    // finite; fromJson/decode throw JsonDecodeError as described above.
    // decode reads the text with a SIMD parser and walks its tape (an hour's
    // file in tens of milliseconds), and for a document that does not decode
    // that way streams the text once more to say why; fromJson reads a
    // parsed document. All follow the same rules, including the nesting
    // limit of parseJson and, for a repeated key, its last value.
    OrderedJson toJson() const;
    std::string encode() const;
    static RecordingMetadata fromJson(const nlohmann::json& value);
    static RecordingMetadata decode(std::string_view text);

    // Reads and decodes a metadata file; none when it is missing, a link or
    // anything but a regular file (never waited on), too large, unreadable or
    // does not decode (the editor then has no metadata).
    static std::optional<RecordingMetadata> read(const QString& path);
    // Encodes and writes the file through DurableFile; on any failure
    // (a full disk too) returns false and leaves whatever was at path.
    bool write(const QString& path) const;

    // A companion name is usable only as a bare file name: not empty, no "/"
    // or "\", not "." or "..", no NUL.
    static bool isBareFileName(std::string_view name);
    // The companion's path in folder, or an empty string when the name is
    // absent, not a bare file name, or names no regular file directly in the
    // folder: a symbolic link counts as missing, wherever it points. Every
    // reader of companion files goes through this.
    static QString companionPath(const QString& folder, const std::optional<std::string>& name);
    // The offset a writer stores beside a companion: its own (0 when it has
    // none) with a file, none without one, so that a file and its offset are
    // written together or not at all.
    static std::optional<double> companionOffset(const std::optional<std::string>& file,
                                                 std::optional<double> offset);
};

} // namespace ostrel
