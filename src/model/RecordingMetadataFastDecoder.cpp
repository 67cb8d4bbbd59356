#include "model/RecordingMetadataFastDecoder.h"

#include "model/RecordingMetadataFields.h"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace ostrel {
namespace {

// Values nested deeper than this go the full decoder's way, which counts
// levels exactly as parseJson does; no metadata file nests beyond four.
constexpr int deepestQuickLevel = 48;

// Every rule broken, and everything this pass does not handle, ends the
// quick attempt.
struct GiveUp {};

[[noreturn]] void giveUp() { throw GiveUp(); }

// The value of four hexadecimal digits, or a value above 0xFFFF when one of
// them is not a digit.
unsigned hexQuad(const char* p)
{
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = p[i];
        unsigned digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return 0x10000;
        value = value * 16 + digit;
    }
    return value;
}

void appendUtf8(std::string& out, unsigned codePoint)
{
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

// A string's characters as written between its quotes, already checked, with
// the escapes undone.
std::string unescapedText(std::string_view raw)
{
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\') {
            out += raw[i];
            continue;
        }
        const char kind = raw[++i];
        switch (kind) {
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
            unsigned codePoint = hexQuad(raw.data() + i + 1);
            i += 4;
            if (codePoint >= 0xD800 && codePoint <= 0xDBFF) {
                const unsigned low = hexQuad(raw.data() + i + 3);
                codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (low - 0xDC00);
                i += 6;
            }
            appendUtf8(out, codePoint);
            break;
        }
        default: // '"', '\\' and '/' stand for themselves
            out += kind;
        }
    }
    return out;
}

// One value as read from the text, with what a field needs to check its type
// and convert it. Strings stay views into the text until a field takes them.
struct ScannedValue {
    enum class Kind : std::uint8_t { Absent, Null, Integer, Real, String, Boolean, Container };
    Kind kind = Kind::Absent;
    bool boolean = false;
    bool escaped = false;
    std::int64_t integer = 0;
    double real = 0;
    std::string_view raw;
};

// Reads JSON text front to back, checking the grammar as parseJson does:
// strict literals and numbers, no trailing commas, control characters only
// escaped, surrogate escapes only in pairs. The whole text is checked for
// UTF-8 before the walk starts.
class MetadataTextScanner {
public:
    explicit MetadataTextScanner(std::string_view text)
        : begin_(text.data())
        , p_(text.data())
        , end_(text.data() + text.size())
    {
    }

    std::size_t offset() const { return static_cast<std::size_t>(p_ - begin_); }
    std::size_t remaining() const { return static_cast<std::size_t>(end_ - p_); }

    // The next character after white space, not consumed.
    char peek()
    {
        skipSpace();
        if (p_ == end_)
            giveUp();
        return *p_;
    }
    void expect(char c)
    {
        if (peek() != c)
            giveUp();
        ++p_;
    }
    bool take(char c)
    {
        if (peek() != c)
            return false;
        ++p_;
        return true;
    }
    bool atEnd()
    {
        skipSpace();
        return p_ == end_;
    }

    // Calls onMember(key) for each member of the object that starts here; it
    // must read the member's value.
    template <typename OnMember>
    void object(OnMember&& onMember)
    {
        expect('{');
        if (take('}'))
            return;
        do {
            if (peek() != '"')
                giveUp();
            bool escaped = false;
            const std::string_view raw = stringBody(escaped);
            expect(':');
            if (escaped) {
                keyText_ = unescapedText(raw);
                onMember(std::string_view(keyText_));
            } else {
                onMember(raw);
            }
        } while (take(','));
        expect('}');
    }

    // Any value; arrays and objects are checked and skipped. depth is the
    // level of the container holding the value (the document's object is 1).
    ScannedValue value(int depth)
    {
        ScannedValue v;
        switch (peek()) {
        case '"':
            v.kind = ScannedValue::Kind::String;
            v.raw = stringBody(v.escaped);
            return v;
        case '{':
        case '[':
            skipContainer(depth + 1);
            v.kind = ScannedValue::Kind::Container;
            return v;
        case 't':
            literal("true");
            v.kind = ScannedValue::Kind::Boolean;
            v.boolean = true;
            return v;
        case 'f':
            literal("false");
            v.kind = ScannedValue::Kind::Boolean;
            return v;
        case 'n':
            literal("null");
            v.kind = ScannedValue::Kind::Null;
            return v;
        default:
            return number();
        }
    }

    // A pointer sample as recorders write it, {"t":…,"x":…,"y":…} without
    // spaces, read straight: the same numbers the general reading of the
    // record gives, without matching keys. Anything else leaves the scanner
    // where it was, for the general reading. A malformed number ends the
    // attempt, as it would there.
    bool compactMove(Move& move)
    {
        static constexpr std::array<std::string_view, 3> openings{"{\"t\":", ",\"x\":", ",\"y\":"};
        const char* const start = p_;
        std::array<double, 3> values{};
        for (std::size_t i = 0; i < openings.size(); ++i) {
            const std::string_view opening = openings[i];
            if (remaining() <= opening.size() || std::memcmp(p_, opening.data(), opening.size()) != 0) {
                p_ = start;
                return false;
            }
            p_ += opening.size();
            if (*p_ != '-' && (*p_ < '0' || *p_ > '9')) {
                p_ = start;
                return false;
            }
            const ScannedValue v = number();
            values[i] = v.kind == ScannedValue::Kind::Integer ? static_cast<double>(v.integer) : v.real;
        }
        if (p_ == end_ || *p_ != '}') {
            p_ = start;
            return false;
        }
        ++p_;
        move = {values[0], values[1], values[2]};
        return true;
    }

    void literal(std::string_view word)
    {
        if (remaining() < word.size() || std::memcmp(p_, word.data(), word.size()) != 0)
            giveUp();
        p_ += word.size();
    }

private:
    void skipSpace()
    {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t'))
            ++p_;
    }

    // From the opening quote to past the closing one; the characters between.
    std::string_view stringBody(bool& escaped)
    {
        ++p_;
        const char* const start = p_;
        escaped = false;
        for (;;) {
            if (p_ == end_)
                giveUp();
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"')
                break;
            if (c < 0x20)
                giveUp();
            if (c == '\\') {
                escaped = true;
                escape();
            } else {
                ++p_;
            }
        }
        const std::string_view raw(start, static_cast<std::size_t>(p_ - start));
        ++p_;
        return raw;
    }

    void escape()
    {
        if (remaining() < 2)
            giveUp();
        switch (p_[1]) {
        case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
            p_ += 2;
            return;
        case 'u':
            break;
        default:
            giveUp();
        }
        if (remaining() < 6)
            giveUp();
        const unsigned high = hexQuad(p_ + 2);
        p_ += 6;
        if (high > 0xFFFF || (high >= 0xDC00 && high <= 0xDFFF))
            giveUp();
        if (high < 0xD800)
            return;
        if (high > 0xDFFF)
            return;
        if (remaining() < 6 || p_[0] != '\\' || p_[1] != 'u')
            giveUp();
        const unsigned low = hexQuad(p_ + 2);
        if (low < 0xDC00 || low > 0xDFFF)
            giveUp();
        p_ += 6;
    }

    void digits()
    {
        if (p_ == end_ || *p_ < '0' || *p_ > '9')
            giveUp();
        while (p_ != end_ && *p_ >= '0' && *p_ <= '9')
            ++p_;
    }

    // As parseJson reads numbers: without a fraction or exponent an integer,
    // otherwise the nearest double. Integers beyond 64 bits and numbers out
    // of range are left to the full decoder.
    ScannedValue number()
    {
        const char* const start = p_;
        if (*p_ == '-')
            ++p_;
        if (p_ != end_ && *p_ == '0')
            ++p_;
        else
            digits();
        bool whole = true;
        if (p_ != end_ && *p_ == '.') {
            ++p_;
            digits();
            whole = false;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-'))
                ++p_;
            digits();
            whole = false;
        }
        ScannedValue v;
        if (whole) {
            const auto [last, error] = std::from_chars(start, p_, v.integer);
            if (error != std::errc() || last != p_)
                giveUp();
            v.kind = ScannedValue::Kind::Integer;
        } else {
            const auto [last, error] = std::from_chars(start, p_, v.real);
            if (error != std::errc() || last != p_ || !std::isfinite(v.real))
                giveUp();
            v.kind = ScannedValue::Kind::Real;
        }
        return v;
    }

    void skipContainer(int depth)
    {
        if (depth > deepestQuickLevel)
            giveUp();
        if (take('[')) {
            if (take(']'))
                return;
            do
                value(depth);
            while (take(','));
            expect(']');
            return;
        }
        object([&](std::string_view) { value(depth); });
    }

    const char* begin_;
    const char* p_;
    const char* end_;
    std::string keyText_;
};

bool isPresent(const ScannedValue& value)
{
    return value.kind != ScannedValue::Kind::Absent && value.kind != ScannedValue::Kind::Null;
}

const ScannedValue& required(const ScannedValue& value)
{
    if (!isPresent(value))
        giveUp();
    return value;
}

double number(const ScannedValue& value)
{
    if (value.kind == ScannedValue::Kind::Integer)
        return static_cast<double>(value.integer);
    if (value.kind != ScannedValue::Kind::Real)
        giveUp();
    return value.real;
}

// As jsonInteger: integers, and whole numbers written with a fraction or
// exponent below 9e15 in size.
std::int64_t integer(const ScannedValue& value)
{
    if (value.kind == ScannedValue::Kind::Integer)
        return value.integer;
    if (value.kind == ScannedValue::Kind::Real && std::trunc(value.real) == value.real
        && std::fabs(value.real) < 9.0e15)
        return static_cast<std::int64_t>(value.real);
    giveUp();
}

int intNumber(const ScannedValue& value)
{
    const std::int64_t i = integer(value);
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
        giveUp();
    return static_cast<int>(i);
}

std::string string(const ScannedValue& value)
{
    if (value.kind != ScannedValue::Kind::String)
        giveUp();
    return value.escaped ? unescapedText(value.raw) : std::string(value.raw);
}

bool boolean(const ScannedValue& value)
{
    if (value.kind != ScannedValue::Kind::Boolean)
        giveUp();
    return value.boolean;
}

// A record's keys, as views for matching.
template <class Record>
const std::vector<std::string_view>& keyViews()
{
    static const std::vector<std::string_view> views(recordKeys<Record>().begin(), recordKeys<Record>().end());
    return views;
}

// The last value of each of a record's keys; a slot stays absent when the key
// is, and null reads as absent too.
class LastValues {
public:
    explicit LastValues(const std::vector<std::string_view>& keys) : keys_(keys), values_(keys.size()) {}

    // Reads the object that starts here, a member of a container at level depth.
    void read(MetadataTextScanner& scanner, int depth)
    {
        std::fill(values_.begin(), values_.end(), ScannedValue{});
        scanner.object([&](std::string_view key) {
            for (std::size_t i = 0; i < keys_.size(); ++i) {
                if (key == keys_[i]) {
                    values_[i] = scanner.value(depth + 1);
                    return;
                }
            }
            scanner.value(depth + 1);
        });
    }
    bool has(std::size_t i) const { return isPresent(values_[i]); }
    const ScannedValue& operator[](std::size_t i) const { return required(values_[i]); }

private:
    const std::vector<std::string_view>& keys_;
    std::vector<ScannedValue> values_;
};

// Reads each field of a record from its slot, by the field's type.
struct ScannedFieldReader {
    const LastValues& f;
    std::size_t slot = 0;

    void operator()(const char*, double& value) { value = number(f[slot++]); }
    void operator()(const char*, std::int64_t& value) { value = integer(f[slot++]); }
    void operator()(const char*, std::string& value) { value = string(f[slot++]); }
    void operator()(const char*, std::optional<bool>& value)
    {
        value = f.has(slot) ? std::optional(boolean(f[slot])) : std::nullopt;
        ++slot;
    }
};

template <class Record>
Record scannedRecord(const LastValues& f)
{
    Record record{};
    Record::fields(record, ScannedFieldReader{f});
    return record;
}

// The last value of one of the root's arrays of records. A value that breaks
// a rule (not an array, a record that does not decode) fails only if no
// later value under the same key replaces it, so it is read to its end and
// marked instead of ending the attempt.
template <typename Record>
struct ScannedRecords {
    using Item = Record;
    bool present = false; // absent or null otherwise
    bool failed = false;
    MetadataList<Record> records;

    MetadataList<Record> required() &&
    {
        if (!present || failed)
            giveUp();
        return std::move(records);
    }
    std::optional<MetadataList<Record>> optional() &&
    {
        if (failed)
            giveUp();
        return present ? std::optional(std::move(records)) : std::nullopt;
    }
};

// Once a few records are in, room for the rest is reserved from the text
// left, so a long array is written once instead of copied as it grows; room
// not used is address space only.
template <typename Record>
ScannedRecords<Record> list(MetadataTextScanner& scanner)
{
    ScannedRecords<Record> result;
    const char first = scanner.peek();
    if (first == 'n') {
        scanner.literal("null");
        return result;
    }
    result.present = true;
    if (first != '[') {
        scanner.value(1);
        result.failed = true;
        return result;
    }
    constexpr std::size_t sampleRecords = 64;
    MetadataList<Record>& records = result.records;
    LastValues fields(keyViews<Record>());
    scanner.expect('[');
    if (scanner.take(']'))
        return result;
    const std::size_t start = scanner.offset();
    do {
        if (result.failed || scanner.peek() != '{') {
            scanner.value(2);
            result.failed = true;
            continue;
        }
        bool read = false;
        if constexpr (std::is_same_v<Record, Move>) {
            Move compact;
            read = scanner.compactMove(compact);
            if (read)
                records.push_back(compact);
        }
        if (!read) {
            fields.read(scanner, 2);
            try {
                records.push_back(scannedRecord<Record>(fields));
            } catch (const GiveUp&) {
                result.failed = true;
                continue;
            }
        }
        if (records.size() == sampleRecords) {
            const std::size_t perRecord = std::max<std::size_t>(1, (scanner.offset() - start) / sampleRecords);
            records.reserve(records.size() + scanner.remaining() / perRecord + sampleRecords);
        }
    } while (scanner.take(','));
    scanner.expect(']');
    // A short array is not worth the spare room.
    if (records.capacity() > 2 * records.size() && records.size() * sizeof(Record) <= 256 * 1024)
        records.shrink_to_fit();
    return result;
}

template <typename Value, typename Read>
std::optional<Value> optional(const ScannedValue& value, Read read)
{
    return isPresent(value) ? std::optional<Value>(read(value)) : std::nullopt;
}

// Reads a root field from what the scan left under its key.
struct ScannedRootReader {
    void operator()(int& value, const ScannedValue& v) const { value = intNumber(required(v)); }
    void operator()(std::optional<std::string>& value, const ScannedValue& v) const
    {
        value = optional<std::string>(v, string);
    }
    void operator()(std::optional<double>& value, const ScannedValue& v) const { value = optional<double>(v, number); }
    void operator()(std::optional<bool>& value, const ScannedValue& v) const { value = optional<bool>(v, boolean); }
};

// What the scan left under one of the root's keys: a value, or a list of records.
using RootSlot = std::variant<ScannedValue, ScannedRecords<Move>, ScannedRecords<Click>, ScannedRecords<KeyPress>,
                              ScannedRecords<CursorShape>, ScannedRecords<CursorShapeFrame>>;

template <class Member>
using SlotOf = std::conditional_t<isRecordList<Member>, ScannedRecords<typename RecordListOf<Member>::Record>,
                                  ScannedValue>;

// The root's keys in the order of forEachRootField, and an empty slot for each.
struct RootLayout {
    std::vector<std::string_view> keys;
    std::vector<RootSlot> emptySlots;
};

const RootLayout& rootLayout()
{
    static const RootLayout layout = [] {
        RootLayout made;
        RecordingMetadata fields;
        forEachRootField(fields, [&](const char* key, auto& member) {
            made.keys.emplace_back(key);
            made.emptySlots.emplace_back(SlotOf<std::remove_cvref_t<decltype(member)>>{});
        });
        return made;
    }();
    return layout;
}

RecordingMetadata decodeRoot(MetadataTextScanner& scanner)
{
    if (scanner.peek() != '{')
        giveUp();
    const RootLayout& layout = rootLayout();
    std::vector<RootSlot> scanned = layout.emptySlots;
    // A repeated key replaces what an earlier one gave.
    scanner.object([&](std::string_view key) {
        const auto found = std::find(layout.keys.begin(), layout.keys.end(), key);
        if (found == layout.keys.end()) {
            scanner.value(1);
            return;
        }
        RootSlot& slot = scanned[std::size_t(found - layout.keys.begin())];
        std::visit(
            [&](auto& held) {
                using Held = std::remove_cvref_t<decltype(held)>;
                if constexpr (std::is_same_v<Held, ScannedValue>)
                    held = scanner.value(1);
                else
                    held = list<typename Held::Item>(scanner);
            },
            slot);
    });
    if (!scanner.atEnd())
        giveUp();

    RecordingMetadata m;
    std::size_t index = 0;
    forEachRootField(m, [&](const char*, auto& member) {
        using Member = std::remove_cvref_t<decltype(member)>;
        auto& slot = std::get<SlotOf<Member>>(scanned[index++]);
        if constexpr (!isRecordList<Member>)
            ScannedRootReader{}(member, slot);
        else if constexpr (RecordListOf<Member>::required)
            member = std::move(slot).required();
        else
            member = std::move(slot).optional();
    });
    return m;
}

} // namespace

std::optional<RecordingMetadata> decodeWellFormedMetadata(std::string_view text)
{
    // Checked once for the whole text, at the speed of memory: outside
    // strings only ASCII belongs to the grammar anyway.
    if (!simdjson::validate_utf8(text.data(), text.size()))
        return std::nullopt;
    try {
        MetadataTextScanner scanner(text);
        return decodeRoot(scanner);
    } catch (const GiveUp&) {
        return std::nullopt;
    }
}

} // namespace ostrel
