/*
 * Reads one device on its own thread until it ends, fails or is interrupted. Each picture replaces
 * latest_, and each frame then goes to the handler on that same thread. Signals are queued to the
 * object's own thread. stop() sets stopping_ and interrupts a blocked read, then joins the thread.
 */
#include "capture/DeviceSession.h"

#include <pthread.h>

namespace ostrel {

DeviceSession::DeviceSession(media::DeviceInput::Options options, QObject* parent)
    : QObject(parent)
    , options_(options)
{
}

DeviceSession::~DeviceSession()
{
    stop();
}

void DeviceSession::start(const media::DeviceInfo& device)
{
    stop();
    stopping_ = false;
    running_ = true;
    reader_ = std::thread([this, device] {
        pthread_setname_np(pthread_self(), "ostrel.device");
        QString error;
        std::unique_ptr<media::DeviceInput> input = media::DeviceInput::open(device, options_, &error);
        if (!input) {
            finishReading(error);
            return;
        }
        read(*input);
    });
}

void DeviceSession::start(std::unique_ptr<media::DeviceInput> input)
{
    // Also needed after an input ended by itself: its thread is still joinable, and assigning over
    // a joinable std::thread terminates the process.
    stop();
    stopping_ = false;
    running_ = true;
    reader_ = std::thread([this, owned = std::shared_ptr<media::DeviceInput>(std::move(input))] {
        pthread_setname_np(pthread_self(), "ostrel.device");
        read(*owned);
    });
}

void DeviceSession::read(media::DeviceInput& input)
{
    {
        std::lock_guard lock(inputMutex_);
        // Checked under the same lock that stop() takes: either stop() finds input_ and interrupts
        // it, or the reader sees stopping_ here and never begins to read.
        if (stopping_)
            return;
        input_ = &input;
    }
    media::DeviceFrame frame;
    media::DeviceInput::ReadResult result;
    while ((result = input.read(&frame)) == media::DeviceInput::ReadResult::Frame) {
        if (frame.isVideo) {
            {
                std::lock_guard lock(pictureMutex_);
                latest_ = frame.frame;
            }
            if (!picturePending_.exchange(true)) {
                QMetaObject::invokeMethod(this, [this] {
                    // Cleared before the signal, so a picture that arrives while listeners run
                    // queues a new one.
                    picturePending_ = false;
                    emit pictureArrived();
                }, Qt::QueuedConnection);
            }
        }
        if (handler_)
            handler_(frame);
    }
    {
        std::lock_guard lock(inputMutex_);
        // Withdrawn before the input is destroyed, so stop() cannot interrupt an object that is
        // gone.
        input_ = nullptr;
    }
    // An interrupted read matches neither case and announces nothing.
    if (result == media::DeviceInput::ReadResult::Failed)
        finishReading(input.lastError());
    else if (result == media::DeviceInput::ReadResult::EndOfInput)
        finishReading(QString());
}

void DeviceSession::finishReading(const QString& message)
{
    running_ = false;
    if (stopping_)
        return;
    QMetaObject::invokeMethod(this, [this, message] { emit inputEnded(message); }, Qt::QueuedConnection);
}

void DeviceSession::stop()
{
    if (!reader_.joinable())
        return;
    {
        std::lock_guard lock(inputMutex_);
        stopping_ = true;
        if (input_)
            input_->interrupt();
    }
    reader_.join();
    running_ = false;
    std::lock_guard lock(pictureMutex_);
    // Frees the last picture, so a preview gets an empty frame after a stop; after an end by
    // itself it stays until stop().
    latest_.reset();
}

media::SharedFrame DeviceSession::latestPicture() const
{
    std::lock_guard lock(pictureMutex_);
    return latest_;
}

} // namespace ostrel

#include "moc_DeviceSession.cpp"
