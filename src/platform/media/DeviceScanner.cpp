/*
 * Finds video capture devices by asking the driver behind each video* node what it is. A scan
 * sorts the nodes by number, queries each one and drops those that give no facts. The rest get
 * their identifier, name, kind and hardware path from the driver's answers, the udev links and
 * sysfs. Nothing is remembered between scans.
 */
#include "platform/media/DeviceScanner.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace ostrel::media {
namespace {

struct NodeFacts {
    QString card;
    QString busInfo;
    QString inputName;
    bool inputIsCamera = true;
};

std::optional<NodeFacts> queryNode(const QString& path)
{
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    v4l2_capability capability{};
    std::optional<NodeFacts> facts;
    if (::ioctl(fd, VIDIOC_QUERYCAP, &capability) == 0) {
        // capabilities describes the whole physical device, device_caps only this node. Without
        // the distinction a webcam's metadata node would pass as a capture node.
        const std::uint32_t caps = (capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps
                                                                                    : capability.capabilities;
        if ((caps & V4L2_CAP_VIDEO_CAPTURE) && !(caps & V4L2_CAP_VIDEO_M2M)) {
            facts = NodeFacts{};
            facts->card = QString::fromUtf8(reinterpret_cast<const char*>(capability.card));
            facts->busInfo = QString::fromUtf8(reinterpret_cast<const char*>(capability.bus_info));
            v4l2_input input{};
            input.index = 0;
            // A failed query keeps the defaults, so the node then counts as a camera unless its
            // card name says otherwise.
            if (::ioctl(fd, VIDIOC_ENUMINPUT, &input) == 0) {
                facts->inputName = QString::fromUtf8(reinterpret_cast<const char*>(input.name));
                facts->inputIsCamera = input.type == V4L2_INPUT_TYPE_CAMERA;
            }
        }
    }
    ::close(fd);
    return facts;
}

// The stable name udev gives the node under by-id, when there is one.
QString byIdName(const QString& deviceFolder, const QString& nodePath)
{
    const QDir byId(deviceFolder + QStringLiteral("/v4l/by-id"));
    for (const QFileInfo& link : byId.entryInfoList(QDir::Files | QDir::System)) {
        // Both paths are made canonical, so they match even when nodePath is itself a link.
        if (link.isSymLink() && QFileInfo(link.symLinkTarget()).canonicalFilePath() == QFileInfo(nodePath).canonicalFilePath())
            return link.fileName();
    }
    return {};
}

// The USB (or PCI) device behind the node: the parent of its interface folder.
QString hardwarePath(const QString& nodeName)
{
    const QString device = QFileInfo(QStringLiteral("/sys/class/video4linux/%1/device").arg(nodeName)).canonicalFilePath();
    if (device.isEmpty())
        return {};
    const QFileInfo info(device);
    // A USB interface folder such as 1-2:1.0 has a colon in its name, and its parent 1-2 is the
    // device. A folder without a colon is returned as it is.
    return info.fileName().contains(QLatin1Char(':')) ? info.path() : device;
}

} // namespace

DeviceKind DeviceScanner::classify(const QString& cardName, const QString& inputName, bool inputIsCamera)
{
    // Matches anywhere in a name and in any case, so a hit inside a longer word counts too. Built
    // once, on the first call.
    static const QRegularExpression external(
        QStringLiteral("capture|grabber|hdmi|sdi|composite|s-video|svideo|iphone|ipad|cam link|game"),
        QRegularExpression::CaseInsensitiveOption);
    if (!inputIsCamera || external.match(cardName).hasMatch() || external.match(inputName).hasMatch())
        return DeviceKind::External;
    return DeviceKind::Camera;
}

DeviceList DeviceScanner::scan(const QString& deviceFolder)
{
    DeviceList devices;
    const QDir folder(deviceFolder);
    QStringList nodes = folder.entryList({QStringLiteral("video*")}, QDir::System | QDir::Files);
    // Compares the number after the five letters of "video", so video2 comes before video10, which
    // a text sort would reverse.
    std::sort(nodes.begin(), nodes.end(), [](const QString& a, const QString& b) {
        return a.mid(5).toInt() < b.mid(5).toInt();
    });
    for (const QString& node : nodes) {
        const QString path = folder.filePath(node);
        const std::optional<NodeFacts> facts = queryNode(path);
        if (!facts)
            continue;
        DeviceInfo device;
        const QString stableName = byIdName(deviceFolder, path);
        // The by-id name does not depend on the node's number, which can change when the device is
        // plugged in again. The fallback contains the bus position, so it changes with the port.
        device.uniqueID = stableName.isEmpty() ? QStringLiteral("v4l2:%1:%2").arg(facts->busInfo, facts->card)
                                               : QStringLiteral("v4l2:") + stableName;
        device.name = facts->card.isEmpty() ? node : facts->card;
        device.kind = classify(facts->card, facts->inputName, facts->inputIsCamera);
        device.inputFormat = QStringLiteral("video4linux2");
        device.url = path;
        device.hardwarePath = hardwarePath(node);
        devices.push_back(device);
    }
    return devices;
}

} // namespace ostrel::media
