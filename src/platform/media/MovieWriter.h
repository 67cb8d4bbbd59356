#pragma once
// Encodes 32-bit BGRX pictures into an H.264 QuickTime movie on its own
// thread. Settings suit an editing source: CRF 18 (sharp text), 4:2:0 with
// BT.709 matrix, primaries and transfer tags in limited range, a keyframe
// at least every second of recording time (by the pictures' frame indexes,
// however few pictures come) and no B-frames (cheap, exact seeks), written
// fragmented (one fragment per keyframe behind an empty moov) so that a file
// whose writer was killed still plays up to its last complete second.
//
// Threads: the capture thread calls acquire(), fill() or lend(), and
// submit(); they never wait for the encoder. fill() copies the grabbed pixels
// into the buffer (about a millisecond for 1080p); lend() has the buffer read
// them where they are until they are converted. A conversion thread of the
// writer turns them into the movie's YUV layout and hands them to the encoder
// thread, so a slow conversion never makes the capture thread late. When all
// buffers are taken (conversion or encoder behind) acquire() returns null
// and the picture counts as dropped. The encoder thread and the encoder's own
// threads run as batch work (SCHED_BATCH): the same share of the cores, but
// they never preempt the capture or the conversion when they wake.
// An encoder that falls behind (the queue stays half full) sheds cost before
// pictures are dropped: it goes on with a cheaper preset, and back once it
// has long caught up (see EncoderSpeed). Each change starts a new encoder at
// a key frame; every key frame carries its parameter sets.
// finish() may be called from any thread.
// Failure (a full disk, an encoder error) stops the encoding, keeps what was
// written, and is reported once through the failure callback on the encoder
// thread; failureText() holds the text afterwards.

#include "platform/media/FfmpegHandles.h"
#include "platform/media/Yuv420Converter.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ostrel::media {

struct MovieSettings {
    int width = 0;                  // even
    int height = 0;                 // even
    int framesPerSecond = 60;
    int crf = 18;
    std::string preset = "superfast";
    // What the encoder runs while it cannot keep up (see EncoderSpeed);
    // empty: always preset.
    std::string cheapPreset = "ultrafast";
    // Pictures waiting for the encoder: enough to ride out its first second,
    // when its threads start and map their memory and it falls behind. Each
    // is mapped up front (3 MB at 1080p), so a backlog never waits for pages.
    int queueCapacity = 16;
    bool operator==(const MovieSettings&) const = default;
};

class MovieWriter {
public:
    // One picture in the movie's layout; owned by the writer.
    struct Buffer;

    // Opens path and writes the movie's header. nullptr with error filled when
    // the encoder or the file cannot be opened. onFailure may be empty.
    static std::unique_ptr<MovieWriter> create(const std::string& path, const MovieSettings& settings,
                                               std::function<void(const std::string&)> onFailure,
                                               std::string* error);
    ~MovieWriter();  // finishes the movie if finish() was not called
    MovieWriter(const MovieWriter&) = delete;
    MovieWriter& operator=(const MovieWriter&) = delete;

    // A free buffer for the next picture, or null (counted as dropped) when
    // the encoder is behind or has failed.
    Buffer* acquire();
    // Copies width × height BGRX pixels (rows stride bytes apart) into the
    // buffer. Capture thread only; false when stride is too small.
    bool fill(Buffer* buffer, const uint8_t* bgrx, int stride);
    // Has the buffer read width × height BGRX pixels where they are, without
    // a copy: they must stay unchanged until giveBack runs, which the writer
    // does once, on any of its threads, as soon as it no longer reads them
    // (converted, released, dropped, or the writer gone). The buffer owns
    // giveBack even when this returns false (stride too small); release()
    // then runs it. Capture thread only.
    bool lend(Buffer* buffer, const uint8_t* bgrx, int stride, std::function<void()> giveBack);
    // Queues a filled buffer as the picture shown at frameIndex (in frames
    // since the start); indexes must grow.
    void submit(Buffer* buffer, int64_t frameIndex);
    // Gives back a buffer without queueing it (and its lent pixels).
    void release(Buffer* buffer);

    // Encodes what is queued, writes the end of the file and closes it.
    // Returns true when the file was completed. Later calls return the first
    // result at once.
    bool finish();

    int64_t framesWritten() const { return framesWritten_.load(); }
    // Packets in the file so far, those a finish drains from the encoder too.
    int64_t packetsWritten() const { return packetsWritten_.load(); }
    int64_t framesDropped() const { return framesDropped_.load(); }
    // Times the encoder changed between preset and cheapPreset.
    int64_t presetChanges() const { return presetChanges_.load(); }
    std::optional<std::string> failureText() const;

    struct Encoder;

private:
    MovieWriter() = default;
    void runConversion();
    void runEncoder(std::promise<std::string>& opened, const std::string& path);
    void recycle(Buffer* buffer);  // with mutex_ held
    void fail(const std::string& text);

    std::unique_ptr<Encoder> encoder_;
    std::optional<Yuv420Converter> converter_; // used on the conversion thread
    MovieSettings settings_;
    std::function<void(const std::string&)> onFailure_;
    std::vector<std::unique_ptr<Buffer>> buffers_;

    mutable std::mutex mutex_;                // guards the fields down to finished_
    std::condition_variable wake_;
    std::vector<Buffer*> free_;
    std::deque<std::pair<Buffer*, int64_t>> unconverted_;  // filled, for the conversion thread
    std::deque<std::pair<Buffer*, int64_t>> queue_;        // converted, for the encoder
    bool closing_ = false;
    bool conversionDone_ = false;             // nothing more will reach queue_
    std::optional<std::string> failure_;
    std::optional<bool> finished_;

    std::mutex finishMutex_;                  // one finish() at a time
    std::atomic<int64_t> framesWritten_{0};
    std::atomic<int64_t> packetsWritten_{0};
    std::atomic<int64_t> framesDropped_{0};
    std::atomic<int64_t> presetChanges_{0};
    std::thread conversionThread_;
    std::thread thread_;
};

} // namespace ostrel::media
