#include "model/RecordingMetadata.h"

#include "platform/desktop/DurableFile.h"
#include "platform/desktop/RegularFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <new>
#include <vector>

namespace ostrel {
namespace {

OrderedJson encodeValue(double value) { return value; }
OrderedJson encodeValue(int value) { return value; }
OrderedJson encodeValue(std::int64_t value) { return value; }
OrderedJson encodeValue(bool value) { return value; }
OrderedJson encodeValue(const std::string& value) { return value; }

template <class Record>
OrderedJson encodeRecord(const Record& record);

template <class Record, class Allocator>
OrderedJson encodeValue(const std::vector<Record, Allocator>& records)
{
    OrderedJson array = OrderedJson::array();
    for (const auto& record : records)
        array.push_back(encodeRecord(record));
    return array;
}

// An absent optional field writes no key. Numbers go out as they are (the
// other records' FieldEncoder writes a negative zero as 0), so that a
// recording's file keeps the bytes it has always had.
struct FieldWriter {
    OrderedJson& object;

    template <class T>
    void operator()(const char* key, const T& value) const
    {
        object[key] = encodeValue(value);
    }
    template <class T>
    void operator()(const char* key, const std::optional<T>& value) const
    {
        if (value)
            object[key] = encodeValue(*value);
    }
};

template <class Record>
OrderedJson encodeRecord(const Record& record)
{
    OrderedJson object = OrderedJson::object();
    Record::fields(record, FieldWriter{object});
    return object;
}

// An hour's file is megabytes, read once: on huge pages, as the records
// decoded from it are.
using MetadataFileText = std::vector<char, memory::HugePageAllocator<char>>;

// Everything up to the end, also when the file has grown or shrunk since its
// size was taken.
MetadataFileText readWholeFile(QFile& file)
{
    MetadataFileText text;
    text.reserve(static_cast<std::size_t>(file.size()) + 1);
    std::size_t filled = 0;
    for (;;) {
        if (text.size() == filled)
            text.resize(std::max<std::size_t>(text.capacity(), 2 * text.size() + 4096));
        const qint64 got = file.read(text.data() + filled, static_cast<qint64>(text.size() - filled));
        if (got < 0)
            throw JsonDecodeError("document: the file could not be read");
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    text.resize(filled);
    return text;
}

} // namespace

OrderedJson RecordingMetadata::toJson() const
{
    return encodeRecord(*this);
}

std::string RecordingMetadata::encode() const
{
    return writeJson(toJson(), JsonStyle::Compact);
}

std::optional<RecordingMetadata> RecordingMetadata::read(const QString& path)
{
    QFile file;
    if (!openRegularFile(file, path) || file.size() > maximumFileBytes)
        return std::nullopt;
    try {
        const MetadataFileText text = readWholeFile(file);
        return decode(std::string_view(text.data(), text.size()));
    } catch (const JsonDecodeError&) {
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

bool RecordingMetadata::write(const QString& path) const
{
    std::string text;
    try {
        text = encode();
    } catch (const JsonEncodeError&) {
        return false;
    }
    return DurableFile::replace(path, QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
}

bool RecordingMetadata::isBareFileName(std::string_view name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

QString RecordingMetadata::companionPath(const QString& folder, const std::optional<std::string>& name)
{
    if (!name || !isBareFileName(*name))
        return {};
    const QString path = folder + QLatin1Char('/') + QString::fromStdString(*name);
    // A link could point anywhere (another user's file, a device, a file
    // outside the recording), so only a regular file that itself sits in
    // the folder counts; the folder may be reached through a link.
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile())
        return {};
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QString canonicalFile = info.canonicalFilePath();
    if (canonicalFolder.isEmpty() || QFileInfo(canonicalFile).absolutePath() != canonicalFolder)
        return {};
    return path;
}

std::optional<double> RecordingMetadata::companionOffset(const std::optional<std::string>& file,
                                                         std::optional<double> offset)
{
    return file ? std::optional(offset.value_or(0)) : std::nullopt;
}

} // namespace ostrel
