#pragma once
// Small helpers for the capture tests: where a recording's metadata goes,
// catching log lines, lavfi stand-ins for cameras and capture devices,
// synthetic frames.

#include "capture/CaptureLog.h"
#include "capture/CompanionRecorder.h"
#include "common/EventLoopWait.h"
#include "platform/media/DeviceInfo.h"
#include "platform/media/DeviceMediaHandles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QStringList>

#include <cstdio>
#include <functional>
#include <string>

#include <sys/stat.h>

namespace ostrel::test {

// The metadata file a screen recording writes beside its movie.
inline QString metadataPath(const QString& moviePath)
{
    QFileInfo movie(moviePath);
    return movie.dir().filePath(movie.completeBaseName() + ".json");
}

// The permission bits of a file or folder in octal, as ls shows them ("600").
inline std::string modeOf(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return "missing";
    char text[8];
    std::snprintf(text, sizeof text, "%o", unsigned(info.st_mode & 07777));
    return text;
}

// Collects the capture log's lines while it lives.
class LogCatcher {
public:
    LogCatcher()
    {
        CaptureLog::setSink([this](const QString& line) { lines.append(line); });
    }
    ~LogCatcher() { CaptureLog::setSink({}); }
    int count(const QString& line) const { return int(lines.count(line)); }
    QStringList lines;
};

// A device that is FFmpeg's lavfi test source (graph) in place of a V4L2 node.
inline media::DeviceInfo lavfiDevice(const QString& id, const QString& graph,
                                     media::DeviceKind kind = media::DeviceKind::Camera)
{
    media::DeviceInfo device;
    device.uniqueID = id;
    device.name = id;
    device.kind = kind;
    device.inputFormat = QStringLiteral("lavfi");
    device.url = graph;
    return device;
}

// Cameras for a capture flow: one, named id, showing a 320 × 240 test
// picture, which the user has allowed.
inline CompanionRecorder::Backend testCameras(const QString& id)
{
    CompanionRecorder::Backend cameras;
    cameras.listDevices = [id] {
        return media::DeviceList{lavfiDevice(id, QStringLiteral("testsrc2=size=320x240:rate=30"))};
    };
    cameras.permission = [](const media::DeviceInfo&) { return PermissionStatus::Authorized; };
    return cameras;
}

// A BGRA picture of the given size, filled with one grey.
inline media::SharedFrame bgraFrame(int width, int height, int grey = 128)
{
    AVFrame* frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_BGRA;
    frame->width = width;
    frame->height = height;
    av_frame_get_buffer(frame, 0);
    for (int y = 0; y < height; ++y)
        memset(frame->data[0] + y * frame->linesize[0], grey, std::size_t(width) * 4);
    return media::SharedFrame(frame, [](const AVFrame* f) {
        AVFrame* owned = const_cast<AVFrame*>(f);
        av_frame_free(&owned);
    });
}

} // namespace ostrel::test
