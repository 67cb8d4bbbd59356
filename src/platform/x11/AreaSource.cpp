#include "platform/x11/AreaSource.h"

#include "platform/x11/DisplayList.h"
#include "platform/x11/ShmImage.h"
#include "platform/x11/ShmImagePool.h"
#include "platform/x11/WindowList.h"
#include "platform/x11/XConnection.h"
#include "platform/x11/XReply.h"

#include <xcb/composite.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::x11 {

namespace {

constexpr int kFramesBetweenDisplayChecks = 60;
constexpr int kFramesBetweenWindowChecks = 30;
// More images than a movie writer holds pictures at once (its queue, the one
// being converted and the one being filled), so that a capture never waits
// for one; beyond those made ahead, only what is in flight is ever made.
constexpr int kPoolImages = 12;
// Images made and written once by the server before the recording starts:
// made during it, creating and attaching a segment and the server's first
// writes into its fresh pages (a fault a page) made the first grabs several
// ticks late.
constexpr int kImagesMadeAhead = 8;
// How long a compositing manager may take to paint the screen again after a
// left-out window moved or went: its old place is drawn again until then.
constexpr auto kVacatedFor = std::chrono::milliseconds(300);

void fillBlack(uint8_t* destination, int stride, QRect rect)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        std::memset(destination + size_t(y) * stride + size_t(rect.left()) * 4, 0, size_t(rect.width()) * 4);
}

} // namespace

std::unique_ptr<AreaSource> AreaSource::create(QRect area, int outputWidth, int outputHeight,
                                               std::optional<uint32_t> displayId, Exclusions exclusions,
                                               std::string* error)
{
    std::unique_ptr<AreaSource> source(new AreaSource);
    source->connection_ = XConnection::open(error);
    if (!source->connection_)
        return nullptr;
    XConnection& connection = *source->connection_;
    const QRect root(0, 0, connection.screen()->width_in_pixels, connection.screen()->height_in_pixels);
    source->area_ = area;
    source->grabbed_ = area.intersected(root);
    source->outputWidth_ = outputWidth;
    source->outputHeight_ = outputHeight;
    source->displayId_ = displayId;
    source->exclusions_ = exclusions;
    source->poolImageSize_ = QSize(std::max(1, source->grabbed_.width()), std::max(1, source->grabbed_.height()));
    source->pool_ = ShmImagePool::create(source->connection_, source->poolImageSize_.width(),
                                         source->poolImageSize_.height(), kPoolImages, error);
    if (!source->pool_)
        return nullptr;
    if (!source->grabbed_.isEmpty()) {
        std::vector<ShmImage*> ahead;
        for (int i = 0; i < kImagesMadeAhead; ++i) {
            ShmImage* image = source->pool_->take();
            if (!image)
                break;
            image->grab(connection.root(), source->grabbed_.x(), source->grabbed_.y(), source->grabbed_.width(),
                        source->grabbed_.height());
            ahead.push_back(image);
        }
        for (ShmImage* image : ahead)
            source->pool_->putBack(image);
    }
    if (connection.extensionOpcode(&xcb_composite_id) >= 0) {
        adopt(xcb_composite_query_version_reply(connection.get(),
                                                xcb_composite_query_version(connection.get(), 0, 4), nullptr));
        // Fails harmlessly when a compositing manager already redirects them.
        xcb_composite_redirect_subwindows(connection.get(), connection.root(), XCB_COMPOSITE_REDIRECT_AUTOMATIC);
        if (exclusions.ownPid || exclusions.desktopItems)
            source->background_.readRootColour(connection);
    }
    // Structure: the root's own size changes (RandR resizing the screen).
    const uint32_t mask =
        XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection.get(), connection.root(), XCB_CW_EVENT_MASK, &mask);
    // Everything the first picture needs is made before it, since a
    // recording's clock runs from it: where the left-out windows are and what
    // lies under them (a wallpaper is read whole), the picture their parts
    // are read into (written once by the server, as the pool's first
    // pictures are) and the windows' own pictures, by taking one picture and
    // letting it go.
    const QRect& grabbed = source->grabbed_;
    if ((exclusions.ownPid || exclusions.desktopItems) && !grabbed.isEmpty()) {
        source->scratch_ = ShmImage::create(connection, grabbed.width(), grabbed.height(), nullptr);
        if (source->scratch_)
            source->scratch_->grab(connection.root(), grabbed.x(), grabbed.y(), grabbed.width(), grabbed.height());
    }
    LentPicture first;
    if (source->lend(&first) == GrabResult::Ok && first.giveBack)
        first.giveBack();
    xcb_flush(connection.get());
    return source;
}

AreaSource::~AreaSource()
{
    if (held_.giveBack)
        held_.giveBack();
    if (connection_ && connection_->isAlive())
        releasePixmaps();
}

void AreaSource::releasePixmaps()
{
    for (Toplevel& toplevel : toplevels_) {
        if (toplevel.pixmap)
            xcb_free_pixmap(connection_->get(), toplevel.pixmap);
        toplevel.pixmap = 0;
    }
}

// Named once per layout: a picture stays valid until the window is resized,
// unmapped or restacked, and each of those makes the layout dirty.
uint32_t AreaSource::pixmapOf(Toplevel& toplevel)
{
    if (toplevel.pixmap)
        return toplevel.pixmap;
    const xcb_pixmap_t pixmap = xcb_generate_id(connection_->get());
    auto failed = adopt(xcb_request_check(
        connection_->get(), xcb_composite_name_window_pixmap_checked(connection_->get(), toplevel.window, pixmap)));
    if (!failed)
        toplevel.pixmap = pixmap;
    return toplevel.pixmap;
}

void AreaSource::readEvents()
{
    while (auto event = adopt(xcb_poll_for_event(connection_->get()))) {
        toplevelsDirty_ = true;
        if ((event->response_type & 0x7f) != XCB_CONFIGURE_NOTIFY)
            continue;
        const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event.get());
        if (configure->window == connection_->root())
            rootResized(configure->width, configure->height);
    }
}

// The server refuses a grab that reaches beyond the root: from now on only
// the part still on screen is grabbed, the rest of the picture is black.
void AreaSource::rootResized(int width, int height)
{
    const QRect grabbed = area_.intersected(QRect(0, 0, width, height));
    if (grabbed == grabbed_)
        return;
    const bool lost = !grabbed.contains(grabbed_);
    grabbed_ = grabbed;
    if (grabbed_.width() > poolImageSize_.width() || grabbed_.height() > poolImageSize_.height()) {
        // Pictures still lent out keep the old pool alive until they come back.
        std::string error;
        const QSize size = poolImageSize_.expandedTo(grabbed_.size());
        if (auto pool = ShmImagePool::create(connection_, size.width(), size.height(), kPoolImages, &error)) {
            pool_ = std::move(pool);
            poolImageSize_ = size;
        } else {
            grabbed_ &= QRect(grabbed_.topLeft(), poolImageSize_);
        }
        scratch_.reset();
    }
    if (lost) {
        notice_ = "The display is now " + std::to_string(width) + " \u00d7 " + std::to_string(height)
            + " pixels. The part of the recording it no longer covers is black.";
    }
}

void AreaSource::checkWatchedWindow()
{
    if (!watchedWindow_ || ++framesSinceWindowCheck_ < kFramesBetweenWindowChecks)
        return;
    framesSinceWindowCheck_ = 0;
    auto attributes = adopt(xcb_get_window_attributes_reply(
        connection_->get(), xcb_get_window_attributes(connection_->get(), watchedWindow_), nullptr));
    if (!attributes) {
        watchedWindow_ = 0;
        notice_ = "The recorded window was closed. The recording goes on with what is on screen in its place.";
        return;
    }
    const bool hidden = attributes->map_state != XCB_MAP_STATE_VIEWABLE;
    if (hidden && !watchedWindowHidden_)
        notice_ = "The recorded window was minimized. The recording goes on with what is on screen in its place.";
    watchedWindowHidden_ = hidden;
}

bool AreaSource::compositorRunning()
{
    const std::string selection = "_NET_WM_CM_S" + std::to_string(connection_->screenNumber());
    auto owner = adopt(xcb_get_selection_owner_reply(
        connection_->get(), xcb_get_selection_owner(connection_->get(), connection_->atom(selection.c_str())),
        nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

void AreaSource::refreshToplevels()
{
    releasePixmaps();
    const std::vector<Toplevel> previous = std::move(toplevels_);
    toplevels_.clear();
    compositing_ = compositorRunning();
    std::vector<QRect> covered;
    for (const WindowInfo& info : listToplevels(*connection_)) {
        Toplevel toplevel;
        toplevel.window = info.toplevel;
        toplevel.rect = info.frame;
        toplevel.excluded = (exclusions_.ownPid && info.pid == exclusions_.ownPid)
            || (exclusions_.desktopItems && info.isDesktop);
        if (!toplevel.excluded) {
            auto geometry = adopt(xcb_get_geometry_reply(
                connection_->get(), xcb_get_geometry(connection_->get(), info.toplevel), nullptr));
            toplevel.translucent = geometry && geometry->depth == 32;
        }
        covered.push_back(info.frame);
        toplevels_.push_back(toplevel);
    }
    if (compositing_) {
        const auto until = std::chrono::steady_clock::now() + kVacatedFor;
        for (const Toplevel& old : previous) {
            const bool stays = std::any_of(toplevels_.begin(), toplevels_.end(), [&](const Toplevel& now) {
                return now.excluded && now.window == old.window && now.rect == old.rect;
            });
            if (old.excluded && !stays)
                vacated_.push_back({old.rect, until});
        }
    }
    background_.refresh(*connection_, covered, compositing_);
    toplevelsDirty_ = false;
}

bool AreaSource::displayStillThere()
{
    if (!displayId_ || ++framesSinceDisplayCheck_ < kFramesBetweenDisplayChecks)
        return true;
    framesSinceDisplayCheck_ = 0;
    const auto displays = listDisplays(*connection_);
    return std::any_of(displays.begin(), displays.end(),
                       [this](const DisplayInfo& display) { return display.id == *displayId_; });
}

GrabResult AreaSource::grab(const uint8_t** pixels, int* stride)
{
    if (held_.giveBack)
        std::exchange(held_.giveBack, nullptr)();
    const GrabResult result = lend(&held_);
    *pixels = held_.pixels;
    *stride = held_.stride;
    return result;
}

GrabResult AreaSource::lend(LentPicture* picture)
{
    if (!connection_->isAlive()) {
        error_ = "The X display closed.";
        return GrabResult::Vanished;
    }
    if (!displayStillThere()) {
        error_ = "The display being recorded was disconnected.";
        return GrabResult::Vanished;
    }
    checkWatchedWindow();
    // Where the left-out windows are is read before the picture is taken and
    // again after it when they changed meanwhile: a window that moves or
    // resizes then (the capture bar changing its row as the recording starts)
    // is in the picture where it was before or where it is after, and both
    // places are drawn again.
    const bool excluding = exclusions_.ownPid || exclusions_.desktopItems;
    readEvents();
    if (toplevelsDirty_ && excluding)
        refreshToplevels();
    std::vector<QRect> damaged = excludedParts();
    const QRect output(0, 0, outputWidth_, outputHeight_);
    const QRect grabbedInOutput = grabbed_.translated(-area_.topLeft()).intersected(output);
    const bool direct = grabbedInOutput == output && grabbed_.size() == output.size();
    ShmImage* image = pool_->take();
    if (!image)
        return GrabResult::Busy;
    uint8_t* destination = nullptr;
    int rowBytes = outputWidth_ * 4;
    std::function<void()> giveBack;
    if (direct) {
        // The whole area is on screen: the shared image is the picture. One
        // the server refuses repeats the last picture, untouched in its image.
        if (image->grab(connection_->root(), grabbed_.x(), grabbed_.y(), grabbed_.width(), grabbed_.height())
            || !pool_->lastLent()) {
            destination = image->mutableData();
            giveBack = pool_->handOver(image);
        } else {
            pool_->putBack(image);
            picture->pixels = pool_->lastLent()->data();
            picture->stride = rowBytes;
            picture->giveBack = pool_->lendLast();
            return GrabResult::Ok;
        }
    } else {
        composed_.resize(size_t(rowBytes) * outputHeight_);
        destination = composed_.data();
        fillBlack(destination, rowBytes, output);
        if (!grabbedInOutput.isEmpty() && image->grab(connection_->root(), grabbed_.x(), grabbed_.y(),
                                                      grabbed_.width(), grabbed_.height())) {
            const int sourceStride = grabbed_.width() * 4;
            for (int y = 0; y < grabbedInOutput.height(); ++y)
                std::memcpy(destination + size_t(grabbedInOutput.y() + y) * rowBytes
                                + size_t(grabbedInOutput.x()) * 4,
                            image->data() + size_t(y) * sourceStride, size_t(grabbedInOutput.width()) * 4);
        }
        pool_->putBack(image);
    }
    readEvents();
    if (toplevelsDirty_ && excluding) {
        refreshToplevels();
        const std::vector<QRect> after = excludedParts();
        damaged.insert(damaged.end(), after.begin(), after.end());
    }
    // Largest first: a rectangle inside one drawn already (a bar over the
    // area's overlay) is not drawn twice.
    std::sort(damaged.begin(), damaged.end(), [](const QRect& a, const QRect& b) {
        return (long long)a.width() * a.height() > (long long)b.width() * b.height();
    });
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        const bool drawn = std::any_of(damaged.begin(), damaged.begin() + i,
                                       [&](const QRect& earlier) { return earlier.contains(damaged[i]); });
        if (!drawn)
            repaint(damaged[i], destination, rowBytes);
    }
    picture->pixels = destination;
    picture->stride = rowBytes;
    picture->giveBack = std::move(giveBack);
    return GrabResult::Ok;
}

std::vector<QRect> AreaSource::excludedParts()
{
    const auto now = std::chrono::steady_clock::now();
    std::erase_if(vacated_, [now](const Vacated& vacated) { return vacated.until <= now; });
    std::vector<QRect> parts;
    for (const Toplevel& toplevel : toplevels_) {
        if (toplevel.excluded && toplevel.rect.intersects(area_))
            parts.push_back(toplevel.rect.intersected(area_));
    }
    for (const Vacated& vacated : vacated_) {
        if (vacated.rect.intersects(area_))
            parts.push_back(vacated.rect.intersected(area_));
    }
    return parts;
}

void AreaSource::repaint(QRect damaged, uint8_t* destination, int stride)
{
    const QRect output(0, 0, outputWidth_, outputHeight_);
    const QRect inOutput = damaged.translated(-area_.topLeft()).intersected(output);
    if (inOutput.isEmpty())
        return;
    fillBlack(destination, stride, inOutput);
    const QRect onScreen = inOutput.translated(area_.topLeft()).intersected(grabbed_);
    if (onScreen.isEmpty())
        return;
    background_.paint(onScreen, area_.topLeft(), destination, stride);
    for (Toplevel& toplevel : toplevels_) {
        const QRect part = toplevel.rect.intersected(onScreen);
        if (!toplevel.excluded && !part.isEmpty())
            drawToplevel(toplevel, part, destination, stride);
    }
}

// Draws part (root coordinates) of a window from its Composite picture, read
// through shared memory.
void AreaSource::drawToplevel(Toplevel& toplevel, QRect part, uint8_t* destination, int stride)
{
    const uint32_t pixmap = pixmapOf(toplevel);
    if (!pixmap)
        return;
    if (!scratch_)
        scratch_ = ShmImage::create(*connection_, grabbed_.width(), grabbed_.height(), nullptr);
    const QRect source = part.translated(-toplevel.rect.topLeft());
    if (!scratch_ || !scratch_->grab(pixmap, source.x(), source.y(), source.width(), source.height()))
        return;
    const QPoint origin = part.topLeft() - area_.topLeft();
    const bool blend = toplevel.translucent && compositing_;
    for (int y = 0; y < part.height(); ++y) {
        uint8_t* to = destination + size_t(origin.y() + y) * stride + size_t(origin.x()) * 4;
        const uint8_t* from = scratch_->data() + size_t(y) * part.width() * 4;
        if (!blend) {
            std::memcpy(to, from, size_t(part.width()) * 4);
            continue;
        }
        // Premultiplied "over", as a compositing manager draws it.
        for (int x = 0; x < part.width(); ++x, to += 4, from += 4) {
            const unsigned rest = 255u - from[3];
            for (int channel = 0; channel < 3; ++channel)
                to[channel] = uint8_t(std::min(255u, from[channel] + (to[channel] * rest + 127) / 255));
        }
    }
}

} // namespace ostrel::x11
