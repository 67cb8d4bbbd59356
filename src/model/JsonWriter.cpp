/*
 * Serialises a JSON tree to text by recursive descent. writeJson creates a Writer for one
 * document, write dispatches on the value's type, and writeObject and writeArray call back into it
 * with the depth raised by one. All output is appended to a single string, which take hands over
 * at the end. The style affects key order, line breaks and the spacing around the colon; strings
 * and numbers come out the same in both.
 */
#include "model/JsonWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace ostrel {
namespace {

void writeString(const std::string& text, std::string& out)
{
    out += '"';
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '/': out += "\\/"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                out += buffer;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

void writeDouble(double value, std::string& out)
{
    // JSON has no notation for infinity or NaN, so the whole write is abandoned.
    if (!std::isfinite(value))
        throw JsonEncodeError("A number in the document is not finite.");
    // The shortest round-trip form of a double needs at most 24 characters, so the conversion
    // cannot run out of room. Whole values lose their fraction: 1.0 is written as 1. No terminator
    // is added, hence the append up to result.ptr.
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

class Writer {
public:
    explicit Writer(JsonStyle style) : pretty_(style == JsonStyle::PrettySorted) {}

    void write(const OrderedJson& value, int depth)
    {
        switch (value.type()) {
        case OrderedJson::value_t::object: writeObject(value, depth); break;
        case OrderedJson::value_t::array: writeArray(value, depth); break;
        case OrderedJson::value_t::string: writeString(value.get_ref<const std::string&>(), out_); break;
        case OrderedJson::value_t::boolean: out_ += value.get<bool>() ? "true" : "false"; break;
        case OrderedJson::value_t::number_integer: out_ += std::to_string(value.get<std::int64_t>()); break;
        case OrderedJson::value_t::number_unsigned: out_ += std::to_string(value.get<std::uint64_t>()); break;
        case OrderedJson::value_t::number_float: writeDouble(value.get<double>(), out_); break;
        case OrderedJson::value_t::null: out_ += "null"; break;
        default: throw JsonEncodeError("The document holds a value that JSON cannot store.");
        }
    }

    // Moves the text out, so call it once, after the last write.
    std::string take() { return std::move(out_); }

private:
    void newline(int depth)
    {
        if (!pretty_)
            return;
        out_ += '\n';
        // Two spaces per level: depth 2 gives four.
        out_.append(static_cast<std::size_t>(depth) * 2, ' ');
    }

    void writeObject(const OrderedJson& value, int depth)
    {
        if (value.empty()) {
            out_ += "{}";
            return;
        }
        // Sorting iterators instead of members leaves the const input untouched and avoids copying
        // whole subtrees. Unsorted, they keep insertion order, which the compact style relies on.
        std::vector<OrderedJson::const_iterator> items;
        for (auto it = value.begin(); it != value.end(); ++it)
            items.push_back(it);
        // std::string compares bytes as unsigned values, so "Z" sorts before "a" and non-ASCII
        // keys come after ASCII ones.
        if (pretty_)
            std::sort(items.begin(), items.end(), [](auto a, auto b) { return a.key() < b.key(); });
        out_ += '{';
        bool first = true;
        for (auto it : items) {
            if (!first)
                out_ += ',';
            first = false;
            newline(depth + 1);
            writeString(it.key(), out_);
            out_ += pretty_ ? " : " : ":";
            write(it.value(), depth + 1);
        }
        // Back at the parent's depth, so the closing brace lines up with the line that opened the
        // object. Empty objects returned earlier and stay on one line.
        newline(depth);
        out_ += '}';
    }

    void writeArray(const OrderedJson& value, int depth)
    {
        if (value.empty()) {
            out_ += "[]";
            return;
        }
        out_ += '[';
        bool first = true;
        for (const auto& element : value) {
            if (!first)
                out_ += ',';
            first = false;
            newline(depth + 1);
            write(element, depth + 1);
        }
        newline(depth);
        out_ += ']';
    }

    bool pretty_;
    std::string out_;
};

} // namespace

std::string writeJson(const OrderedJson& value, JsonStyle style)
{
    Writer writer(style);
    writer.write(value, 0);
    return writer.take();
}

} // namespace ostrel
