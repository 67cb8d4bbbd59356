/*
 * Asks a V4L2 node for its formats, sizes and frame rates, and picks one mode from the answer.
 * list() walks three nested driver enumerations, each counting an index up until the ioctl fails,
 * and reduces a stepwise size range to one size within the limits. choose() needs no device: it
 * scores each usable mode by the rate rateFor() would request and then by area.
 */
#include "platform/media/CameraModes.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <tuple>

namespace ostrel::media {
namespace {

// Rates closer than this count as the same (30 and 30000/1001 do not).
constexpr double kRateTolerance = 0.01;

// FFmpeg's names for the V4L2 formats its reader takes; others are skipped.
QString inputFormatName(std::uint32_t fourcc)
{
    // A format without a name is still listed with an empty one; choose() passes over it.
    switch (fourcc) {
    case V4L2_PIX_FMT_MJPEG:
    case V4L2_PIX_FMT_JPEG:
        return QStringLiteral("mjpeg");
    case V4L2_PIX_FMT_YUYV:
        return QStringLiteral("yuyv422");
    case V4L2_PIX_FMT_UYVY:
        return QStringLiteral("uyvy422");
    case V4L2_PIX_FMT_NV12:
        return QStringLiteral("nv12");
    case V4L2_PIX_FMT_YUV420:
        return QStringLiteral("yuv420p");
    case V4L2_PIX_FMT_RGB24:
        return QStringLiteral("rgb24");
    case V4L2_PIX_FMT_BGR24:
        return QStringLiteral("bgr24");
    case V4L2_PIX_FMT_GREY:
        return QStringLiteral("gray");
    default:
        return {};
    }
}

int ioctlRetrying(int fd, unsigned long request, void* argument)
{
    int result = 0;
    // A signal can interrupt the call before it has done anything; without the retry it would look
    // like the end of an enumeration.
    do {
        result = ::ioctl(fd, request, argument);
    } while (result < 0 && errno == EINTR);
    return result;
}

double rateOf(const v4l2_fract& interval)
{
    // The driver gives seconds per frame, so the rate is the inverse: 1001/30000 becomes about
    // 29.97. A zero numerator gives 0, which ratesOf() does not take as a rate.
    return interval.numerator > 0 ? double(interval.denominator) / interval.numerator : 0;
}

std::vector<FrameRateRange> ratesOf(int fd, std::uint32_t fourcc, int width, int height)
{
    std::vector<FrameRateRange> rates;
    v4l2_frmivalenum interval{};
    interval.pixel_format = fourcc;
    interval.width = std::uint32_t(width);
    interval.height = std::uint32_t(height);
    for (interval.index = 0; ioctlRetrying(fd, VIDIOC_ENUM_FRAMEINTERVALS, &interval) == 0; ++interval.index) {
        if (interval.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
            const double rate = rateOf(interval.discrete);
            if (rate > 0)
                rates.push_back({rate, rate});
        } else {
            // The longest interval is the lowest rate.
            const double lowest = rateOf(interval.stepwise.max);
            // The shortest interval is the highest rate: intervals from 1/60 to 1/5 second give 5
            // to 60.
            const double highest = rateOf(interval.stepwise.min);
            if (highest > 0)
                rates.push_back({lowest, highest});
            // A stepwise or continuous range is described whole by its first entry.
            break;
        }
    }
    return rates;
}

// The size of a stepwise range nearest to the largest we ask for.
int steppedSide(std::uint32_t minimum, std::uint32_t maximum, std::uint32_t step, int limit)
{
    // Rounds down to a size the driver can step to. With minimum 176, maximum 4096, step 32 and
    // limit 1920, 1744 / 32 is 54 whole steps, giving 1904. A minimum above the limit is returned
    // as it is, and choose() then rejects the mode.
    const std::uint32_t capped = std::min<std::uint32_t>(maximum, std::uint32_t(limit));
    if (capped < minimum)
        return int(minimum);
    // Keeps a step of 0 from dividing by zero.
    const std::uint32_t stride = std::max<std::uint32_t>(step, 1);
    return int(minimum + (capped - minimum) / stride * stride);
}

// The rate to ask a mode for: 30 when offered, else the offered rate nearest
// to 30 (the lower one on a tie). None when the mode lists no rates.
std::optional<double> rateFor(const CameraMode& mode)
{
    auto distance = [](double rate) { return std::abs(rate - CameraModes::kFramesPerSecond); };
    std::optional<double> best;
    for (const FrameRateRange& range : mode.rates) {
        // The point of the range nearest to 30: 5 to 60 gives 30, 15 alone gives 15, 60 alone
        // gives 60. The min and max put the bounds in the order std::clamp requires.
        const double candidate = std::clamp(CameraModes::kFramesPerSecond, std::min(range.lowest, range.highest),
                                            std::max(range.lowest, range.highest));
        // A candidate wins when it is clearly nearer, or about as near and lower. Of 25 and 35,
        // both 5 away, 25 is taken in whichever order they come.
        if (!best || distance(candidate) < distance(*best) - kRateTolerance
            || (distance(candidate) <= distance(*best) + kRateTolerance && candidate < *best))
            best = candidate;
    }
    // A rate within the tolerance is requested as exactly 30; 29.97 is 0.03 away and stays as it
    // is.
    if (best && distance(*best) < kRateTolerance)
        return CameraModes::kFramesPerSecond;
    return best;
}

} // namespace

std::vector<CameraMode> CameraModes::list(const QString& node)
{
    std::vector<CameraMode> modes;
    const int fd = ::open(node.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return modes;
    v4l2_fmtdesc format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    for (format.index = 0; ioctlRetrying(fd, VIDIOC_ENUM_FMT, &format) == 0; ++format.index) {
        const QString name = inputFormatName(format.pixelformat);
        v4l2_frmsizeenum size{};
        size.pixel_format = format.pixelformat;
        for (size.index = 0; ioctlRetrying(fd, VIDIOC_ENUM_FRAMESIZES, &size) == 0; ++size.index) {
            CameraMode mode;
            mode.inputFormat = name;
            if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                mode.width = int(size.discrete.width);
                mode.height = int(size.discrete.height);
            } else {
                mode.width = steppedSide(size.stepwise.min_width, size.stepwise.max_width,
                                         size.stepwise.step_width, kMaxWidth);
                mode.height = steppedSide(size.stepwise.min_height, size.stepwise.max_height,
                                          size.stepwise.step_height, kMaxHeight);
            }
            // Rates depend on the size, so they are asked for the reduced size that will be
            // requested.
            mode.rates = ratesOf(fd, format.pixelformat, mode.width, mode.height);
            modes.push_back(std::move(mode));
            if (size.type != V4L2_FRMSIZE_TYPE_DISCRETE)
                break;
        }
    }
    ::close(fd);
    return modes;
}

std::optional<CameraModeRequest> CameraModes::choose(const std::vector<CameraMode>& modes)
{
    std::optional<CameraModeRequest> chosen;
    // Higher is better: the rate up to 30, then the picture's area.
    std::tuple<long long, long long> chosenScore{-1, -1};
    for (const CameraMode& mode : modes) {
        if (mode.inputFormat.isEmpty() || mode.width <= 0 || mode.height <= 0 || mode.width > kMaxWidth
            || mode.height > kMaxHeight)
            continue;
        // Rates score in steps of 0.01 up to 30: both 30 and 60 give 3000, 29.97 gives 2997, no
        // rates give 0. So 640 × 480 at 30 beats 1920 × 1080 at 5, and a mode without rates can
        // still win when nothing better is listed.
        const std::optional<double> rate = rateFor(mode);
        // Rates within the tolerance count as equal.
        const long long usefulRate = std::llround(std::min(rate.value_or(0), kFramesPerSecond) / kRateTolerance);
        const std::tuple<long long, long long> score{usefulRate, (long long)mode.width * mode.height};
        if (score > chosenScore) {  // ties keep the mode listed first
            chosenScore = score;
            chosen = CameraModeRequest{mode.inputFormat, mode.width, mode.height, rate};
        }
    }
    return chosen;
}

} // namespace ostrel::media
