/*
 * Slides a two-frame window forward through the camera movie until the frame waiting behind the
 * current one is still to come.
 */
#include "export/CameraFrameFeed.h"

namespace ostrel {

namespace {
constexpr double kEarlyTolerance = 0.5;
}

std::unique_ptr<CameraFrameFeed> CameraFrameFeed::create(const QString& path, double offset)
{
    std::unique_ptr<MovieFrameReader> reader = MovieFrameReader::open(path);
    if (!reader)
        return {};
    return std::unique_ptr<CameraFrameFeed>(new CameraFrameFeed(std::move(reader), offset));
}

std::optional<MovieFrameReader::Frame> CameraFrameFeed::readNext()
{
    std::optional<MovieFrameReader::Frame> frame = reader_->next();
    // A frame without a picture ends reading here, so frameAt() keeps its last good one.
    if (frame && !frame->image)
        return std::nullopt;
    return frame;
}

VideoImageRef CameraFrameFeed::frameAt(double t)
{
    const double local = t - offset_;
    if (!current_) {
        current_ = readNext();
        next_ = current_ ? readNext() : std::nullopt;
    }
    while (next_ && next_->pts <= local) {
        current_ = std::move(next_);
        next_ = readNext();
    }
    // A first frame at 0.4 s shows at local 0 (0.4 ≤ 0.5) but not at −0.2 (0.4 > 0.3).
    if (current_ && current_->pts <= local + kEarlyTolerance)
        return current_->image;
    return {};
}

} // namespace ostrel
