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
#include "model/RecordingMetadataFields.h"

#include <limits>
#include <memory>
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

template <class Record>
Record decodeRecord(const JsonObject& o);

template <class Record>
MetadataList<Record> decodeList(const nlohmann::json& array)
{
    MetadataList<Record> records;
    records.reserve(array.size());
    for (const auto& element : array)
        records.push_back(decodeRecord<Record>(JsonObject(element)));
    return records;
}

// Reads each field by its type, with the checks of JsonObject.
struct FieldReader {
    const JsonObject& o;

    void operator()(const char* key, int& value) const { value = intField(o, key); }
    void operator()(const char* key, double& value) const { value = o.number(key); }
    void operator()(const char* key, std::int64_t& value) const { value = o.integer(key); }
    void operator()(const char* key, std::string& value) const { value = o.string(key); }
    void operator()(const char* key, std::optional<double>& value) const { value = o.optionalNumber(key); }
    void operator()(const char* key, std::optional<bool>& value) const { value = o.optionalBoolean(key); }
    void operator()(const char* key, std::optional<std::string>& value) const { value = o.optionalString(key); }
    template <class Record, class Allocator>
    void operator()(const char* key, std::vector<Record, Allocator>& value) const
    {
        value = decodeList<Record>(o.array(key));
    }
    template <class Record>
    void operator()(const char* key, std::optional<std::vector<Record>>& value) const
    {
        if (const auto* array = o.optionalArray(key))
            value = decodeList<Record>(*array);
        else
            value.reset();
    }
};

template <class Record>
Record decodeRecord(const JsonObject& o)
{
    Record record{};
    Record::fields(record, FieldReader{o});
    return record;
}

// One of the document's arrays of records while it streams past: the fields
// of the record being read and the records decoded so far, or the first
// error of this array.
class RecordList {
public:
    RecordList(const char* key, const std::vector<const char*>& recordKeys) : key_(key)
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
    explicit TypedRecordList(const char* key) : RecordList(key, recordKeys<Record>()) {}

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
    void append(const JsonObject& record) override { records_.push_back(decodeRecord<Record>(record)); }

private:
    MetadataList<Record> take()
    {
        throwIfFailed();
        return std::move(records_);
    }

    MetadataList<Record> records_;
};

// The event handler of nlohmann's streaming parser. Syntax errors and
// nesting beyond the limit throw at once; everything else waits for
// finish(), after the whole text has parsed.
class RecordingMetadataDecoder {
public:
    RecordingMetadataDecoder()
    {
        RecordingMetadata fields;
        forEachRootField(fields, [&](const char* key, auto& member) {
            root_[key] = nullptr;
            using Member = std::remove_cvref_t<decltype(member)>;
            if constexpr (isRecordList<Member>)
                lists_.push_back(std::make_unique<TypedRecordList<typename RecordListOf<Member>::Record>>(key));
        });
        levels_.reserve(maximumStreamedDepth);
    }

    RecordingMetadata finish()
    {
        const JsonObject o(root_);
        RecordingMetadata m;
        std::size_t list = 0;
        forEachRootField(m, [&](const char* key, auto& member) {
            using Member = std::remove_cvref_t<decltype(member)>;
            if constexpr (isRecordList<Member>) {
                using Records = TypedRecordList<typename RecordListOf<Member>::Record>;
                auto& records = static_cast<Records&>(*lists_[list++]);
                if constexpr (RecordListOf<Member>::required)
                    member = records.required(o);
                else
                    member = records.optional(o);
            } else {
                FieldReader{o}(key, member);
            }
        });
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

    template <typename Value>
    bool scalar(Value&& value);
    bool open(Container container);
    bool close();
    void push(Level level, RecordList* list = nullptr);

    std::vector<std::unique_ptr<RecordList>> lists_; // the root's lists of records, in the order of their fields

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
        for (const auto& list : lists_) {
            if (key == list->key())
                target_.list = list.get();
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
    forEachRootField(m, FieldReader{o});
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
