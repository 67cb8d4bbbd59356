// Decoding of the metadata file, in two ways with one set of rules:
// RecordingMetadata::fromJson reads an already parsed document, and
// RecordingMetadata::decode streams the text straight into the record.
//
// An hour's recording holds some 200,000 pointer samples; building the whole
// document in memory first takes most of a second, streaming a tenth of that.
// The streaming decoder keeps the parsed document's meaning exactly: each
// record is gathered into a small reused object holding the last value of
// every key the record knows (a repeated key keeps its last value, as in a
// parsed document), and that object is decoded by the same functions the
// document path uses. Errors inside an array are held until the end, since a
// later repeat of the array's key replaces it.

#include "model/RecordingMetadata.h"

#include "model/RecordingMetadataFastDecoder.h"

#include <array>
#include <initializer_list>
#include <limits>
#include <vector>

namespace ostrel {
namespace {

// The nesting limit of parseJson, counted the same way: the top-level object
// is level 1.
constexpr std::size_t maximumStreamedDepth = 64;

int intField(const JsonObject& object, const char* key)
{
    const std::int64_t value = object.integer(key);
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw JsonDecodeError(std::string(key) + ": integer out of range");
    return static_cast<int>(value);
}

Move decodeMove(const JsonObject& o) { return {o.number("t"), o.number("x"), o.number("y")}; }

Click decodeClick(const JsonObject& o)
{
    return {o.number("t"), o.number("x"), o.number("y"), o.string("button")};
}

KeyPress decodeKeyPress(const JsonObject& o)
{
    return {o.number("t"), o.string("s"), o.optionalBoolean("simple")};
}

CursorShape decodeCursorShape(const JsonObject& o)
{
    return {o.string("png"), o.number("w"), o.number("h"), o.number("hotX"), o.number("hotY")};
}

CursorShapeFrame decodeCursorShapeFrame(const JsonObject& o) { return {o.number("t"), o.integer("i")}; }

// Everything but the five arrays, which each path gathers its own way.
void decodeSingleFields(const JsonObject& o, RecordingMetadata& m)
{
    m.version = intField(o, "version");
    m.displayWidth = intField(o, "displayWidth");
    m.displayHeight = intField(o, "displayHeight");
    m.displayPointWidth = intField(o, "displayPointWidth");
    m.displayPointHeight = intField(o, "displayPointHeight");
    m.cameraFile = o.optionalString("cameraFile");
    m.cameraOffset = o.optionalNumber("cameraOffset");
    m.audioFile = o.optionalString("audioFile");
    m.audioOffset = o.optionalNumber("audioOffset");
    m.systemAudioFile = o.optionalString("systemAudioFile");
    m.systemAudioOffset = o.optionalNumber("systemAudioOffset");
    m.deviceAudioFile = o.optionalString("deviceAudioFile");
    m.deviceAudioOffset = o.optionalNumber("deviceAudioOffset");
    m.isDeviceRecording = o.optionalBoolean("isDeviceRecording");
}

const char* const singleFieldKeys[] = {
    "version", "displayWidth", "displayHeight", "displayPointWidth", "displayPointHeight",
    "cameraFile", "cameraOffset", "audioFile", "audioOffset", "systemAudioFile", "systemAudioOffset",
    "deviceAudioFile", "deviceAudioOffset", "isDeviceRecording",
};

template <typename Record>
MetadataList<Record> decodeList(const nlohmann::json& array, Record (*decodeOne)(const JsonObject&))
{
    MetadataList<Record> records;
    records.reserve(array.size());
    for (const auto& element : array)
        records.push_back(decodeOne(JsonObject(element)));
    return records;
}

template <typename Record>
std::optional<std::vector<Record>> decodeOptionalList(const JsonObject& object, const char* key,
                                                     Record (*decodeOne)(const JsonObject&))
{
    const auto* array = object.optionalArray(key);
    if (!array)
        return std::nullopt;
    return decodeList<Record>(*array, decodeOne);
}

// One of the document's arrays of records while it streams past: the fields
// of the record being read and the records decoded so far, or the first
// error of this array.
class RecordList {
public:
    RecordList(const char* key, std::initializer_list<const char*> recordKeys) : key_(key)
    {
        for (const char* recordKey : recordKeys)
            fields_[recordKey] = nullptr;
    }
    virtual ~RecordList() = default;

    const char* key() const { return key_; }
    bool failed() const { return error_.has_value(); }

    // A new array under this key replaces whatever an earlier one held.
    void start()
    {
        clear();
        error_.reset();
    }
    void fail(std::string message)
    {
        if (!error_)
            error_ = std::move(message);
    }
    void startRecord()
    {
        for (auto& value : fields_)
            value = nullptr;
    }
    // Where the value of key goes in the current record; nullptr for a key
    // the record does not know.
    nlohmann::json* field(const std::string& key)
    {
        const auto it = fields_.find(key);
        return it == fields_.end() ? nullptr : &*it;
    }
    void endRecord()
    {
        try {
            append(JsonObject(fields_));
        } catch (const JsonDecodeError& error) {
            fail(error.what());
        }
    }

protected:
    void throwIfFailed() const
    {
        if (error_)
            throw JsonDecodeError(*error_);
    }
    virtual void clear() = 0;
    virtual void append(const JsonObject& record) = 0;

private:
    const char* key_;
    nlohmann::json fields_ = nlohmann::json::object(); // null: absent so far
    std::optional<std::string> error_;
};

template <typename Record>
class TypedRecordList final : public RecordList {
public:
    using Decode = Record (*)(const JsonObject&);

    TypedRecordList(const char* key, Decode decodeOne, std::initializer_list<const char*> recordKeys)
        : RecordList(key, recordKeys), decodeOne_(decodeOne)
    {
    }

    // root holds the last value of this list's key: the array streamed here
    // or something that fails the same checks as in a parsed document.
    MetadataList<Record> required(const JsonObject& root)
    {
        root.array(key());
        return take();
    }
    std::optional<MetadataList<Record>> optional(const JsonObject& root)
    {
        if (!root.optionalArray(key()))
            return std::nullopt;
        return take();
    }

protected:
    void clear() override { records_.clear(); }
    void append(const JsonObject& record) override { records_.push_back(decodeOne_(record)); }

private:
    MetadataList<Record> take()
    {
        throwIfFailed();
        return std::move(records_);
    }

    Decode decodeOne_;
    MetadataList<Record> records_;
};

// The event handler of nlohmann's streaming parser. Syntax errors and
// nesting beyond the limit throw at once; everything else waits for
// finish(), after the whole text has parsed.
class RecordingMetadataDecoder {
public:
    RecordingMetadataDecoder()
    {
        for (const char* key : singleFieldKeys)
            root_[key] = nullptr;
        for (RecordList* list : lists())
            root_[list->key()] = nullptr;
        levels_.reserve(maximumStreamedDepth);
    }

    RecordingMetadata finish()
    {
        const JsonObject o(root_);
        RecordingMetadata m;
        decodeSingleFields(o, m);
        m.moves = moves_.required(o);
        m.clicks = clicks_.required(o);
        m.keys = keys_.optional(o);
        m.cursorShapes = cursorShapes_.optional(o);
        m.cursorShapeFrames = cursorShapeFrames_.optional(o);
        return m;
    }

    bool null() { return scalar(nullptr); }
    bool boolean(bool value) { return scalar(value); }
    bool number_integer(std::int64_t value) { return scalar(value); }
    bool number_unsigned(std::uint64_t value) { return scalar(value); }
    bool number_float(double value, const std::string&) { return scalar(value); }
    bool string(std::string& value) { return scalar(std::move(value)); }
    bool binary(nlohmann::json::binary_t&) { throw JsonDecodeError("document: unexpected binary value"); }
    bool start_object(std::size_t) { return open(Container::Object); }
    bool start_array(std::size_t) { return open(Container::Array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(std::string& key);
    bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception& error)
    {
        throw JsonDecodeError(error.what());
    }

private:
    enum class Container { Object, Array };
    enum class Level {
        Root,    // the top-level object
        List,    // an array of records
        Record,  // one record in such an array
        Skipped, // anything no field takes: nested values are read and dropped
    };
    struct Frame {
        Level level;
        RecordList* list = nullptr; // for List and Record
    };
    // Where the value after the last key goes: a field's slot (nullptr when
    // nothing takes it) and, for the root's arrays of records, their list.
    struct Target {
        nlohmann::json* field = nullptr;
        RecordList* list = nullptr;
    };

    std::array<RecordList*, 5> lists()
    {
        return {&moves_, &clicks_, &keys_, &cursorShapes_, &cursorShapeFrames_};
    }

    template <typename Value>
    bool scalar(Value&& value);
    bool open(Container container);
    bool close();
    void push(Level level, RecordList* list = nullptr);

    TypedRecordList<Move> moves_{"moves", decodeMove, {"t", "x", "y"}};
    TypedRecordList<Click> clicks_{"clicks", decodeClick, {"t", "x", "y", "button"}};
    TypedRecordList<KeyPress> keys_{"keys", decodeKeyPress, {"t", "s", "simple"}};
    TypedRecordList<CursorShape> cursorShapes_{
        "cursorShapes", decodeCursorShape, {"png", "w", "h", "hotX", "hotY"}};
    TypedRecordList<CursorShapeFrame> cursorShapeFrames_{
        "cursorShapeFrames", decodeCursorShapeFrame, {"t", "i"}};

    nlohmann::json root_ = nlohmann::json::object(); // last value of each key; null: absent
    std::vector<Frame> levels_;
    Target target_;
};

bool RecordingMetadataDecoder::key(std::string& key)
{
    const Frame& frame = levels_.back();
    if (frame.level == Level::Record) {
        target_ = {frame.list->field(key), nullptr};
    } else if (frame.level == Level::Root) {
        const auto it = root_.find(key);
        target_ = {it == root_.end() ? nullptr : &*it, nullptr};
        for (RecordList* list : lists()) {
            if (key == list->key())
                target_.list = list;
        }
    }
    return true;
}

template <typename Value>
bool RecordingMetadataDecoder::scalar(Value&& value)
{
    if (levels_.empty())
        throw JsonDecodeError("document: expected an object");
    const Frame& frame = levels_.back();
    if (frame.level == Level::List)
        frame.list->fail(std::string(frame.list->key()) + ": expected an object");
    else if (frame.level != Level::Skipped && target_.field)
        *target_.field = std::forward<Value>(value);
    return true;
}

bool RecordingMetadataDecoder::open(Container container)
{
    if (levels_.size() == maximumStreamedDepth)
        throw JsonDecodeError("document nested too deeply");
    if (levels_.empty()) {
        if (container != Container::Object)
            throw JsonDecodeError("document: expected an object");
        push(Level::Root);
        return true;
    }
    const Frame frame = levels_.back();
    switch (frame.level) {
    case Level::Root:
    case Level::Record:
        if (target_.field)
            *target_.field = container == Container::Object ? nlohmann::json::object() : nlohmann::json::array();
        if (container == Container::Array && target_.list) {
            target_.list->start();
            push(Level::List, target_.list);
        } else {
            push(Level::Skipped);
        }
        return true;
    case Level::List:
        if (container == Container::Object && !frame.list->failed()) {
            frame.list->startRecord();
            push(Level::Record, frame.list);
        } else {
            frame.list->fail(std::string(frame.list->key()) + ": expected an object");
            push(Level::Skipped);
        }
        return true;
    case Level::Skipped:
        push(Level::Skipped);
        return true;
    }
    return true;
}

bool RecordingMetadataDecoder::close()
{
    if (levels_.back().level == Level::Record)
        levels_.back().list->endRecord();
    levels_.pop_back();
    return true;
}

void RecordingMetadataDecoder::push(Level level, RecordList* list)
{
    levels_.push_back({level, list});
}

} // namespace

RecordingMetadata RecordingMetadata::fromJson(const nlohmann::json& value)
{
    const JsonObject o(value);
    RecordingMetadata m;
    decodeSingleFields(o, m);
    m.moves = decodeList(o.array("moves"), decodeMove);
    m.clicks = decodeList(o.array("clicks"), decodeClick);
    m.keys = decodeOptionalList(o, "keys", decodeKeyPress);
    m.cursorShapes = decodeOptionalList(o, "cursorShapes", decodeCursorShape);
    m.cursorShapeFrames = decodeOptionalList(o, "cursorShapeFrames", decodeCursorShapeFrame);
    return m;
}

RecordingMetadata RecordingMetadata::decode(std::string_view text)
{
    if (auto metadata = decodeWellFormedMetadata(text))
        return std::move(*metadata);
    RecordingMetadataDecoder decoder;
    // Every failure throws from inside the handler; false would be a stop the
    // handler never asks for.
    if (!nlohmann::json::sax_parse(text.begin(), text.end(), &decoder))
        throw JsonDecodeError("document: parsing stopped");
    return decoder.finish();
}

} // namespace ostrel
