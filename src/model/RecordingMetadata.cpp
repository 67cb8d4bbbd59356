#include "model/RecordingMetadata.h"

#include "platform/desktop/DurableFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <new>
#include <vector>

namespace ostrel {
namespace {

template <typename Records, typename Encode>
OrderedJson encodeList(const Records& records, Encode encodeOne)
{
    OrderedJson array = OrderedJson::array();
    for (const auto& record : records)
        array.push_back(encodeOne(record));
    return array;
}

template <typename T>
void putOptional(OrderedJson& object, const char* key, const std::optional<T>& value)
{
    if (value)
        object[key] = *value;
}

OrderedJson encodeMove(const Move& m) { return {{"t", m.t}, {"x", m.x}, {"y", m.y}}; }

OrderedJson encodeClick(const Click& c)
{
    return {{"t", c.t}, {"x", c.x}, {"y", c.y}, {"button", c.button}};
}

OrderedJson encodeKeyPress(const KeyPress& k)
{
    OrderedJson object{{"t", k.t}, {"s", k.s}};
    putOptional(object, "simple", k.simple);
    return object;
}

OrderedJson encodeCursorShape(const CursorShape& c)
{
    return {{"png", c.png}, {"w", c.w}, {"h", c.h}, {"hotX", c.hotX}, {"hotY", c.hotY}};
}

OrderedJson encodeCursorShapeFrame(const CursorShapeFrame& f) { return {{"t", f.t}, {"i", f.i}}; }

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
    OrderedJson object;
    object["version"] = version;
    object["displayWidth"] = displayWidth;
    object["displayHeight"] = displayHeight;
    object["displayPointWidth"] = displayPointWidth;
    object["displayPointHeight"] = displayPointHeight;
    object["moves"] = encodeList(moves, encodeMove);
    object["clicks"] = encodeList(clicks, encodeClick);
    if (keys)
        object["keys"] = encodeList(*keys, encodeKeyPress);
    putOptional(object, "cameraFile", cameraFile);
    putOptional(object, "cameraOffset", cameraOffset);
    putOptional(object, "audioFile", audioFile);
    putOptional(object, "audioOffset", audioOffset);
    putOptional(object, "systemAudioFile", systemAudioFile);
    putOptional(object, "systemAudioOffset", systemAudioOffset);
    putOptional(object, "deviceAudioFile", deviceAudioFile);
    putOptional(object, "deviceAudioOffset", deviceAudioOffset);
    putOptional(object, "isDeviceRecording", isDeviceRecording);
    if (cursorShapes)
        object["cursorShapes"] = encodeList(*cursorShapes, encodeCursorShape);
    if (cursorShapeFrames)
        object["cursorShapeFrames"] = encodeList(*cursorShapeFrames, encodeCursorShapeFrame);
    return object;
}

std::string RecordingMetadata::encode() const
{
    return writeJson(toJson(), JsonStyle::Compact);
}

std::optional<RecordingMetadata> RecordingMetadata::read(const QString& path)
{
    // A FIFO or device under that name would block or never end: plain files only.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maximumFileBytes)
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

} // namespace ostrel
