#include "model/RecordingMetadataFastDecoder.h"

#include <simdjson.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace ostrel {
namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// The nesting limit of parseJson. The tape parser counts a scalar inside the
// deepest array as one more level, so it refuses some documents at the
// limit that parseJson takes; those go the slow way and still decode.
constexpr std::size_t maximumDepth = 64;

// Every rule broken ends the quick attempt.
struct GiveUp {};

[[noreturn]] void giveUp() { throw GiveUp(); }

bool isNull(const element& value) { return value.type() == element_type::NULL_VALUE; }

double number(const element& value)
{
    switch (value.type()) {
    case element_type::DOUBLE:
        return value.get_double().value_unsafe();
    case element_type::INT64:
        return static_cast<double>(value.get_int64().value_unsafe());
    case element_type::UINT64:
        return static_cast<double>(value.get_uint64().value_unsafe());
    default:
        giveUp();
    }
}

// As jsonInteger: integers up to INT64_MAX, and whole numbers written with a
// fraction or exponent below 9e15 in size.
std::int64_t integer(const element& value)
{
    switch (value.type()) {
    case element_type::INT64:
        return value.get_int64().value_unsafe();
    case element_type::DOUBLE: {
        const double d = value.get_double().value_unsafe();
        if (std::trunc(d) == d && std::fabs(d) < 9.0e15)
            return static_cast<std::int64_t>(d);
        giveUp();
    }
    default: // an unsigned value here is beyond INT64_MAX
        giveUp();
    }
}

int intNumber(const element& value)
{
    const std::int64_t i = integer(value);
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
        giveUp();
    return static_cast<int>(i);
}

std::string string(const element& value)
{
    if (value.type() != element_type::STRING)
        giveUp();
    return std::string(value.get_string().value_unsafe());
}

bool boolean(const element& value)
{
    if (value.type() != element_type::BOOL)
        giveUp();
    return value.get_bool().value_unsafe();
}

// The last value of each of a record's keys; a slot stays empty when the key
// is absent or its last value is null, which both read as absent.
template <std::size_t N>
class LastValues {
public:
    explicit LastValues(const std::array<std::string_view, N>& keys) : keys_(keys) {}

    void gather(const element& value)
    {
        if (value.type() != element_type::OBJECT)
            giveUp();
        found_.fill(false);
        const simdjson::dom::object object = value.get_object().value_unsafe();
        for (const auto field : object) {
            for (std::size_t i = 0; i < N; ++i) {
                if (field.key == keys_[i]) {
                    values_[i] = field.value;
                    found_[i] = !isNull(field.value);
                }
            }
        }
    }
    bool has(std::size_t i) const { return found_[i]; }
    const element& required(std::size_t i) const
    {
        if (!found_[i])
            giveUp();
        return values_[i];
    }

private:
    const std::array<std::string_view, N>& keys_;
    std::array<element, N> values_{};
    std::array<bool, N> found_{};
};

template <typename Record, std::size_t N, typename Decode>
std::vector<Record> list(const element& array, const std::array<std::string_view, N>& keys, Decode decodeOne)
{
    if (array.type() != element_type::ARRAY)
        giveUp();
    const auto elements = array.get_array().value_unsafe();
    std::vector<Record> records;
    records.reserve(elements.size());
    LastValues<N> fields(keys);
    for (const element record : elements) {
        fields.gather(record);
        records.push_back(decodeOne(fields));
    }
    return records;
}

constexpr std::array<std::string_view, 3> moveKeys{"t", "x", "y"};
constexpr std::array<std::string_view, 4> clickKeys{"t", "x", "y", "button"};
constexpr std::array<std::string_view, 3> keyPressKeys{"t", "s", "simple"};
constexpr std::array<std::string_view, 5> cursorShapeKeys{"png", "w", "h", "hotX", "hotY"};
constexpr std::array<std::string_view, 2> cursorShapeFrameKeys{"t", "i"};

Move move(const LastValues<3>& f)
{
    return {number(f.required(0)), number(f.required(1)), number(f.required(2))};
}

Click click(const LastValues<4>& f)
{
    return {number(f.required(0)), number(f.required(1)), number(f.required(2)), string(f.required(3))};
}

KeyPress keyPress(const LastValues<3>& f)
{
    return {number(f.required(0)), string(f.required(1)),
            f.has(2) ? std::optional(boolean(f.required(2))) : std::nullopt};
}

CursorShape cursorShape(const LastValues<5>& f)
{
    return {string(f.required(0)), number(f.required(1)), number(f.required(2)), number(f.required(3)),
            number(f.required(4))};
}

CursorShapeFrame cursorShapeFrame(const LastValues<2>& f)
{
    return {number(f.required(0)), integer(f.required(1))};
}

enum RootKey : std::size_t {
    Version, DisplayWidth, DisplayHeight, DisplayPointWidth, DisplayPointHeight,
    CameraFile, CameraOffset, AudioFile, AudioOffset, SystemAudioFile, SystemAudioOffset,
    DeviceAudioFile, DeviceAudioOffset, IsDeviceRecording,
    Moves, Clicks, Keys, CursorShapes, CursorShapeFrames,
    RootKeyCount
};

constexpr std::array<std::string_view, RootKeyCount> rootKeys{
    "version", "displayWidth", "displayHeight", "displayPointWidth", "displayPointHeight",
    "cameraFile", "cameraOffset", "audioFile", "audioOffset", "systemAudioFile", "systemAudioOffset",
    "deviceAudioFile", "deviceAudioOffset", "isDeviceRecording",
    "moves", "clicks", "keys", "cursorShapes", "cursorShapeFrames",
};

template <typename Value, typename Read>
std::optional<Value> optional(const LastValues<RootKeyCount>& root, RootKey key, Read read)
{
    return root.has(key) ? std::optional<Value>(read(root.required(key))) : std::nullopt;
}

template <typename Record, std::size_t N, typename Decode>
std::optional<std::vector<Record>> optionalList(const LastValues<RootKeyCount>& root, RootKey key,
                                                const std::array<std::string_view, N>& keys, Decode decodeOne)
{
    if (!root.has(key))
        return std::nullopt;
    return list<Record>(root.required(key), keys, decodeOne);
}

RecordingMetadata decodeRoot(const element& document)
{
    LastValues<RootKeyCount> root(rootKeys);
    root.gather(document);
    RecordingMetadata m;
    m.version = intNumber(root.required(Version));
    m.displayWidth = intNumber(root.required(DisplayWidth));
    m.displayHeight = intNumber(root.required(DisplayHeight));
    m.displayPointWidth = intNumber(root.required(DisplayPointWidth));
    m.displayPointHeight = intNumber(root.required(DisplayPointHeight));
    m.cameraFile = optional<std::string>(root, CameraFile, string);
    m.cameraOffset = optional<double>(root, CameraOffset, number);
    m.audioFile = optional<std::string>(root, AudioFile, string);
    m.audioOffset = optional<double>(root, AudioOffset, number);
    m.systemAudioFile = optional<std::string>(root, SystemAudioFile, string);
    m.systemAudioOffset = optional<double>(root, SystemAudioOffset, number);
    m.deviceAudioFile = optional<std::string>(root, DeviceAudioFile, string);
    m.deviceAudioOffset = optional<double>(root, DeviceAudioOffset, number);
    m.isDeviceRecording = optional<bool>(root, IsDeviceRecording, boolean);
    m.moves = list<Move>(root.required(Moves), moveKeys, move);
    m.clicks = list<Click>(root.required(Clicks), clickKeys, click);
    m.keys = optionalList<KeyPress>(root, Keys, keyPressKeys, keyPress);
    m.cursorShapes = optionalList<CursorShape>(root, CursorShapes, cursorShapeKeys, cursorShape);
    m.cursorShapeFrames = optionalList<CursorShapeFrame>(root, CursorShapeFrames, cursorShapeFrameKeys, cursorShapeFrame);
    return m;
}

} // namespace

std::optional<RecordingMetadata> decodeWellFormedMetadata(std::string_view text)
{
    simdjson::dom::parser parser;
    // The parser copies the text into a padded buffer of its own, sized to
    // the document; the depth limit is set before that first allocation.
    if (parser.allocate(text.size(), maximumDepth) != simdjson::SUCCESS)
        return std::nullopt;
    element document;
    if (parser.parse(text.data(), text.size()).get(document) != simdjson::SUCCESS)
        return std::nullopt;
    try {
        return decodeRoot(document);
    } catch (const GiveUp&) {
        return std::nullopt;
    }
}

} // namespace ostrel
