/*
 * Makes broken copies of media files for tests. Packet positions come from ffprobe or a fresh
 * remux from ffmpeg; the bytes are then changed or cut in memory and written to the target,
 * leaving the source as it was. Problems are recorded as test failures without stopping the test,
 * so a path is returned even then.
 */
#include "common/DamagedMedia.h"
#include "common/HangLimit.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include <algorithm>
#include <utility>
#include <vector>

namespace ostrel::test {
namespace {

// (position, size) of every packet of the stream, in file order of reading.
std::vector<std::pair<qint64, qint64>> packetPlaces(const QString& path, const QString& stream)
{
    QProcess ffprobe;
    ffprobe.start("ffprobe", {"-v", "error", "-select_streams", stream, "-show_entries",
                              "packet=pos,size", "-of", "csv=p=0", path});
    std::vector<std::pair<qint64, qint64>> places;
    if (!ffprobe.waitForFinished(test::hangLimitMs()) || ffprobe.exitCode() != 0) {
        ADD_FAILURE() << "ffprobe failed for " << path.toStdString();
        return places;
    }
    for (const QByteArray& line : ffprobe.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(',');
        // ffprobe prints the fields in its own order, size before position, whatever order was
        // asked for: "1200,48" is a packet of 1200 bytes at 48. Packets without a position field
        // are left out.
        if (fields.size() >= 2 && !fields[0].isEmpty())
            places.emplace_back(fields[1].toLongLong(), fields[0].toLongLong());
    }
    return places;
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

QString store(const QString& target, const QByteArray& bytes)
{
    QFile file(target);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << target.toStdString();
    file.write(bytes);
    return target;
}

}  // namespace

QString damagePackets(const QString& source, const QString& target, const QString& stream,
                      const std::function<bool(int index, int count)>& chosen)
{
    QByteArray bytes = contents(source);
    const auto places = packetPlaces(source, stream);
    EXPECT_FALSE(places.empty()) << source.toStdString();
    int damaged = 0;
    for (size_t i = 0; i < places.size(); ++i) {
        if (!chosen(int(i), int(places.size())))
            continue;
        const auto [position, size] = places[i];
        // Overwrites at most the first 8 bytes and never more than the packet holds, so a 5-byte
        // packet loses 5 and its neighbour stays intact.
        for (qint64 at = position; at < position + std::min<qint64>(size, 8); ++at)
            bytes[at] = char(0xFF);
        ++damaged;
    }
    // If nothing was chosen, the copy would be undamaged and the test using it would prove
    // nothing.
    EXPECT_GT(damaged, 0);
    return store(target, bytes);
}

QString cutInsidePacket(const QString& source, const QString& target, const QString& stream,
                        int packetsFromEnd)
{
    const QByteArray bytes = contents(source);
    auto places = packetPlaces(source, stream);
    EXPECT_GT(int(places.size()), packetsFromEnd) << source.toStdString();
    // EXPECT does not return, so the case is caught again here; otherwise the unsigned index below
    // would wrap around. The copy is then left whole.
    if (int(places.size()) <= packetsFromEnd)
        return store(target, bytes);
    // Packets may be listed in another order than they lie in the file, and the cut counts from
    // the file's end.
    std::sort(places.begin(), places.end());
    // Zero means the last packet; with 10 packets and a value of 2 it is index 7. One of 300 bytes
    // at 1000 leaves a file of 1150 bytes.
    const auto [position, size] = places[places.size() - 1 - size_t(packetsFromEnd)];
    return store(target, bytes.left(position + size / 2));
}

QString interruptedCopy(const QString& source, const QString& target, double fraction)
{
    const QString whole = target + QStringLiteral(".whole.mp4");
    QProcess ffmpeg;
    // Faststart moves the index to the front, so cutting the end takes media data first and leaves
    // an index that promises more than is there.
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-i", source, "-map", "0", "-c", "copy", "-movflags", "+faststart",
                            whole});
    if (!ffmpeg.waitForFinished(test::hangLimitMs()) || ffmpeg.exitCode() != 0) {
        ADD_FAILURE() << "ffmpeg could not remux " << source.toStdString();
        return target;
    }
    const QByteArray bytes = contents(whole);
    QFile::remove(whole);
    return store(target, bytes.left(qsizetype(double(bytes.size()) * fraction)));
}

}  // namespace ostrel::test

namespace ostrel::test {

QString killedBeforeItsFirstFragment(const QString& source, const QString& target, bool keepFragmentIndex)
{
    // Remuxed the way recordings are written: an empty index up front, then
    // a fragment per key frame.
    const QString whole = target + QStringLiteral(".whole.mov");
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-i", source, "-map", "0", "-c", "copy", "-movflags",
                            "frag_keyframe+empty_moov+default_base_moof", "-f", "mov", whole});
    if (!ffmpeg.waitForFinished(test::hangLimitMs()) || ffmpeg.exitCode() != 0) {
        ADD_FAILURE() << "ffmpeg could not remux " << source.toStdString();
        return target;
    }
    const QByteArray bytes = contents(whole);
    QFile::remove(whole);
    // A top-level box begins with its 32-bit size, then its type.
    const qsizetype moof = bytes.indexOf("moof");
    EXPECT_GE(moof, 4) << "no fragment in the remux of " << source.toStdString();
    // The box starts 4 bytes before its type, at its size field: a type found at 900 means a cut
    // at 896. If none was found, the lower bound of 0 gives an empty file.
    if (!keepFragmentIndex)
        return store(target, bytes.left(std::max<qsizetype>(0, moof - 4)));
    // The fragment's index whole, and its data box begun with one byte.
    const qsizetype mdat = bytes.indexOf("mdat", moof);
    EXPECT_GT(mdat, moof) << "no data after the first fragment's index";
    // Keeps the 4 letters of the type and one byte of data, so the box's size field announces more
    // than follows.
    return store(target, bytes.left(mdat + 4 + 1));
}

}  // namespace ostrel::test
