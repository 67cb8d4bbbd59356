/*
 * Records pointer positions, clicks, key presses and cursor shapes between begin() and end().
 * begin() clears the old data and starts a thread that owns the input monitor's work: it waits for
 * events, dispatches them to the handlers and samples the pointer 60 times a second. Times are
 * seconds since begin(), positions are fractions of the capture rectangle. The lists are shared
 * under mutex_, while captureRect_ and start_ are set before the thread starts and read without
 * it. end() joins the thread before it copies the lists.
 */
#include "capture/CursorTracker.h"

#include "capture/GlobalStopKey.h"

#include "platform/desktop/DebugDiag.h"
#include "platform/x11/CapturePermissions.h"
#include "platform/x11/InputMonitor.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QMetaObject>

#include <poll.h>
#include <unistd.h>

namespace ostrel {

namespace {

// Integer division gives 16,666,666 ns.
constexpr auto kSampleInterval = std::chrono::nanoseconds(1'000'000'000 / 60);

// The log belongs to the main thread; lines from here are handed over.
void logOnMainThread(const QString& line)
{
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [line] { DebugDiag::log(line); }, Qt::QueuedConnection);
}

QByteArray shapeKey(const x11::CursorImage& image)
{
    // The size and hot spot belong to the key: 2 × 8 and 4 × 4 pixels can have the same bytes, and
    // equal pictures may differ in hot spot.
    QByteArray key = image.argb;
    const int header[4] = {image.width, image.height, image.hotX, image.hotY};
    key.append(reinterpret_cast<const char*>(header), sizeof header);
    return key;
}

std::optional<CursorShape> encodeShape(const x11::CursorImage& image)
{
    // The QImage only wraps the bytes of image.argb, so it must not outlive image. Rows are taken
    // as width × 4 bytes without padding.
    QImage picture(reinterpret_cast<const uchar*>(image.argb.constData()), image.width, image.height,
                   QImage::Format_ARGB32_Premultiplied);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG"))
        return std::nullopt;
    return CursorShape{png.toBase64().toStdString(), double(image.width), double(image.height), double(image.hotX),
                       double(image.hotY)};
}

} // namespace

CursorTracker::CursorTracker() = default;

CursorTracker::~CursorTracker()
{
    stopSampling();
}

QPointF CursorTracker::normalized(QPointF position, QRectF captureRect)
{
    // An empty rectangle would divide by zero. Otherwise x = 500 in a rectangle from 100 with
    // width 800 gives 0.5; positions outside it give values below 0 or above 1, which are not
    // clamped.
    if (!(captureRect.width() > 0 && captureRect.height() > 0))
        return {0, 0};
    return {(position.x() - captureRect.left()) / captureRect.width(),
            (position.y() - captureRect.top()) / captureRect.height()};
}

double CursorTracker::now() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void CursorTracker::begin(QRectF captureRect)
{
    // A thread still running must be joined first: it uses the fields reset below, and assigning
    // to a joinable std::thread ends the program.
    stopSampling();
    {
        std::lock_guard lock(mutex_);
        moves_.clear();
        clicks_.clear();
        rawKeys_.clear();
        cursorShapes_.clear();
        cursorFrames_.clear();
        shapeIndexByPixels_.clear();
        // No real index is -1, so the first shape always gets a frame.
        lastShapeIndex_ = -1;
    }
    captureRect_ = captureRect;
    start_ = std::chrono::steady_clock::now();
    const bool trusted = x11::CapturePermissions::inputTrackingAllowed();
    logOnMainThread(QStringLiteral("keys: accessibility trusted = ") + (trusted ? "true" : "false"));
    std::string error;
    std::shared_ptr<x11::InputMonitor> monitor(x11::InputMonitor::create(&error).release());
    // Without a monitor no thread starts; the lists stay empty and end() has nothing to join.
    if (!monitor)
        return;
    // Set before the thread starts, or its loop could end at the first test.
    running_ = true;
    thread_ = std::thread([this, monitor, trusted] {
        x11::InputMonitor::Handlers handlers;
        const uint32_t ownPid = uint32_t(::getpid());
        handlers.click = [this, &monitor, ownPid](x11::MouseButton button) {
            // The position is asked for while the click is handled. Clicks over this process's own
            // windows are left out.
            auto position = monitor->pointer();
            if (!position || monitor->pointerOverWindowOf(ownPid))
                return;
            const QPointF point = normalized(*position, captureRect_);
            const double t = now();
            std::lock_guard lock(mutex_);
            clicks_.push_back({t, point.x(), point.y(), button == x11::MouseButton::Right ? "right" : "left"});
        };
        // Without permission no key handler is set; moves, clicks and shapes are still recorded.
        if (trusted) {
            handlers.key = [this, &monitor, ownPid](const x11::KeyEvent& key) {
                const double t = now();
                // A modifier pressed alone is no key press of its own: it
                // only shows as the flags of the key it modifies.
                if (KeyPressClassifier::isModifierKey(key.keysym) || GlobalStopKey::matches(key.keysym, key.modifiers)
                    || monitor->focusInWindowOf(ownPid))
                    return;
                std::lock_guard lock(mutex_);
                rawKeys_.push_back({t, key.keysym, key.characters, key.modifiers});
            };
        }
        handlers.cursorChanged = [this, &monitor] { sampleCursorShape(*monitor, now()); };
        // Gives the recording its opening shape at time 0, before any change is reported.
        sampleCursorShape(*monitor, 0);
        auto nextTick = start_;
        while (running_) {
            // Rounded up: a wait cut short would spin until the tick.
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(nextTick - std::chrono::steady_clock::now());
            pollfd descriptor{monitor->fileDescriptor(), POLLIN, 0};
            // Wakes early for input. The limit of 17 ms, one interval rounded up, also bounds how
            // long a stop waits for this poll.
            if (wait.count() > 0)
                ::poll(&descriptor, 1, int(std::min<int64_t>(wait.count(), 17)));
            // A failed dispatch ends the sampling; what was recorded so far stays for end().
            if (!monitor->dispatch(handlers))
                break;
            if (std::chrono::steady_clock::now() >= nextTick) {
                sample(*monitor);
                // Counting from the planned tick avoids drift. A tick due at 100 ms but handled at
                // 150 would be followed by 116.7, more than one interval late, so the next is set
                // to about 166.7.
                nextTick += kSampleInterval;
                // After a stall, go on from now rather than catching up in a burst.
                if (std::chrono::steady_clock::now() > nextTick + kSampleInterval)
                    nextTick = std::chrono::steady_clock::now() + kSampleInterval;
            }
        }
        // What the server sent before end() belongs to the recording.
        monitor->dispatch(handlers);
    });
}

void CursorTracker::sample(x11::InputMonitor& monitor)
{
    auto position = monitor.pointer();
    if (!position)
        return;
    const QPointF point = normalized(*position, captureRect_);
    const double t = now();
    std::lock_guard lock(mutex_);
    moves_.push_back({t, point.x(), point.y()});
}

void CursorTracker::sampleCursorShape(x11::InputMonitor& monitor, double t)
{
    auto image = monitor.cursorImage();
    if (!image)
        return;
    const QByteArray key = shapeKey(*image);
    int index = -1;
    {
        // The lock may be released between lookup and insertion, because only the sampling thread
        // adds shapes while it runs.
        std::lock_guard lock(mutex_);
        auto found = shapeIndexByPixels_.find(key);
        if (found != shapeIndexByPixels_.end())
            index = found->second;
    }
    if (index < 0) {
        auto shape = encodeShape(*image);  // outside the lock: PNG encoding is slow
        if (!shape)
            return;
        std::lock_guard lock(mutex_);
        index = int(cursorShapes_.size());
        cursorShapes_.push_back(std::move(*shape));
        shapeIndexByPixels_[key] = index;
    }
    std::lock_guard lock(mutex_);
    // Only changes are stored: shapes A, A, B, A give two pictures and the frames 0, 1, 0.
    if (index == lastShapeIndex_)
        return;
    cursorFrames_.push_back({t, index});
    lastShapeIndex_ = index;
}

void CursorTracker::stopSampling()
{
    running_ = false;
    if (thread_.joinable())
        thread_.join();
}

CursorTracker::Result CursorTracker::end()
{
    // After the join nothing adds to the lists, and the events of the last dispatch are in them.
    stopSampling();
    Result result;
    size_t rawCount = 0;
    {
        std::lock_guard lock(mutex_);
        result.keys = KeyPressClassifier::classify(rawKeys_);
        rawCount = rawKeys_.size();
        result.moves = moves_;
        result.clicks = clicks_;
        result.cursorShapes = cursorShapes_;
        result.cursorShapeFrames = cursorFrames_;
    }
    logOnMainThread(QStringLiteral("keys: raw=%1 kept=%2").arg(rawCount).arg(result.keys.size()));
    return result;
}

} // namespace ostrel
