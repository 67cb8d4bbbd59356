/*
 * Renders a source file through a profile's equaliser, dynamics and reverb into an AAC file, and
 * keeps the result in a private cache folder. processedPath() answers at once for the original or
 * a cached file and otherwise runs renderedPath() on a pool thread; renderedPath() does the work
 * in the caller's thread. Both find the file through cachePath(), whose name depends on the
 * source's path, modification time and profile. render() writes to a temporary neighbour and
 * renames it at the end, so a file under the cache name is a finished one.
 */
#include "editor/AudioProfileRenderer.h"

#include "editor/RenderedAacFile.h"
#include "editor/AudioDecoder.h"
#include "editor/AudioFilterChain.h"
#include "editor/AudioRenderError.h"
#include "editor/RoomReverb.h"
#include "editor/SharedRenders.h"
#include "platform/desktop/DebugDiag.h"
#include "platform/desktop/PrivateFolder.h"
#include "platform/media/FfmpegError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QRunnable>
#include <QTemporaryFile>
#include <QThreadPool>

#include <charconv>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace ostrel {
namespace {

const QString kCacheFolderName = QStringLiteral("OstrelAudioProfiles");
// A render is waited for by the user; it goes ahead of ordinary background work.
constexpr int kRenderPriority = 1;

// The diagnostics log is written on the main thread only; the render hands
// its line over without waiting for it.
void postDiagnostics(const QString& line)
{
    // Without an application object there is no event loop to deliver the line, so it is dropped.
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    QMetaObject::invokeMethod(application, [line] { DebugDiag::log(line); }, Qt::QueuedConnection);
}

// The shortest text that reads back as value, always with a fraction or an
// exponent: "0.0", "12.5", "1765700000.123456"; very large or very small
// magnitudes as "1e-05" or "2.5e+16".
QString shortestRoundTrip(double value)
{
    char buffer[64];
    const double magnitude = std::fabs(value);
    // Fixed notation is kept to magnitudes from 1e-4 to 2^54, which has 17 digits, so the text
    // stays well inside the 64 characters.
    const bool exponential = magnitude != 0 && (magnitude < 1e-4 || magnitude > 0x1.0p54);
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
        exponential ? std::chars_format::scientific : std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer, static_cast<int>(result.ptr - buffer));
    if (!exponential && !text.contains('.'))
        text += QStringLiteral(".0");
    return text;
}

QString rawValue(AudioProfile profile)
{
    const std::string_view text = toString(profile);
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// cachePath() reports a missing folder as an empty path; this turns it into an exception, which in
// processedPath() reaches the caller through the future.
void throwIfEmpty(const QString& cacheFile)
{
    if (cacheFile.isEmpty())
        throw AudioRenderError(AudioRenderError::Step::cacheFolder,
            QStringLiteral("The private folder for processed audio cannot be made."));
}

void renderInto(AudioDecoder& decoder, const std::string& effects, RoomReverb& reverb, RenderedAacFile& writer)
{
    // The chain cuts its output to the writer's frame size, so each block fills one frame and only
    // the last may be shorter.
    AudioFilterChain chain(decoder.codec(), effects, writer.frameSize());
    media::FramePtr block(av_frame_alloc());
    if (!block)
        throw AudioRenderError(AudioRenderError::Step::process, ffmpegErrorText(AVERROR(ENOMEM)));
    auto drain = [&] {
        while (chain.pull(block.get())) {
            // The chain ends in planar float stereo, hence one plane per channel.
            auto* left = reinterpret_cast<float*>(block->extended_data[0]);
            auto* right = reinterpret_cast<float*>(block->extended_data[1]);
            reverb.process(left, right, block->nb_samples);
            writer.write(block.get());
            av_frame_unref(block.get());
        }
    };
    while (AVFrame* frame = decoder.next()) {
        chain.push(frame);
        drain();
    }
    // The end mark makes the filters release what they still hold; the second drain must collect
    // it before the writer finishes.
    chain.push(nullptr);
    drain();
    writer.finish();
}

} // namespace

QFuture<QString> AudioProfileRenderer::processedPath(const QString& source, AudioProfile profile)
{
    if (profile == AudioProfile::Original)
        return QtFuture::makeReadyFuture(source);
    const QString cacheFile = cachePath(source, profile);
    if (!cacheFile.isEmpty() && QFileInfo::exists(cacheFile))
        return QtFuture::makeReadyFuture(cacheFile);

    auto promise = std::make_shared<QPromise<QString>>();
    QFuture<QString> future = promise->future();
    promise->start();
    // The promise is shared because QPromise cannot be copied and must outlive this call. The
    // arguments are captured by value for the same reason.
    QThreadPool::globalInstance()->start(QRunnable::create([promise, source, profile] {
        try {
            promise->addResult(renderedPath(source, profile));
        } catch (...) {
            // An exception must not leave the runnable; it is stored for whoever reads the future.
            // finish() follows on both paths, so waiters are released either way.
            promise->setException(std::current_exception());
        }
        promise->finish();
    }), kRenderPriority);
    return future;
}

QString AudioProfileRenderer::renderedPath(const QString& source, AudioProfile profile)
{
    if (profile == AudioProfile::Original)
        return source;
    const QString cacheFile = cachePath(source, profile);
    throwIfEmpty(cacheFile);
    // The lambda borrows the arguments by reference, so it must not be kept beyond this call.
    SharedRenders::instance().run(cacheFile, [&] { render(source, profile, cacheFile); });
    return cacheFile;
}

QString AudioProfileRenderer::cachePath(const QString& source, AudioProfile profile)
{
    const QString folder = PrivateFolder::temporary(kCacheFolderName);
    if (folder.isEmpty())
        return {};
    const QString path = QFileInfo(source).absoluteFilePath();
    // A source modified at 12.5 s gives a key ending in "|12.5"; when the file changes, the key
    // and normally the cache name change with it.
    const QByteArray key = cacheKeyText(path, modificationSeconds(path)).toUtf8();
    return folder + '/' + QString::number(djb2(key)) + '-' + rawValue(profile) + QStringLiteral(".m4a");
}

void AudioProfileRenderer::render(const QString& source, AudioProfile profile, const QString& destination)
{
    // Opened first, so that an unreadable source throws before the destination is removed.
    AudioDecoder decoder(source);
    EqualizerBands eq;
    DynamicsSettings dynamics;
    ReverbSettings reverbSettings;
    configure(profile, eq, dynamics, reverbSettings);
    postDiagnostics(QStringLiteral("audioProfile: render %1 \u2014 src %2 Hz %3 ch")
                       .arg(rawValue(profile))
                       .arg(decoder.sampleRate())
                       .arg(decoder.channels()));

    QFile::remove(destination);
    // The temporary file lies in the destination's folder, because a rename works only within one
    // file system. "1-x.m4a" becomes "1-x.", six random characters and ".part.m4a".
    QTemporaryFile partial(destination.chopped(destination.endsWith(QStringLiteral(".m4a")) ? 4 : 0)
        + QStringLiteral(".XXXXXX.part.m4a"));
    if (!partial.open())
        throw AudioRenderError(AudioRenderError::Step::outputFile,
            QStringLiteral("Cannot create a file beside \u201c%1\u201d: %2").arg(destination, partial.errorString()));
    partial.close();
    {
        // The inner block destroys the writer before the file is renamed.
        RenderedAacFile writer(partial.fileName(), decoder.sampleRate());
        RoomReverb reverb(reverbSettings, decoder.sampleRate());
        renderInto(decoder, filterDescription(eq, dynamics), reverb, writer);
    }
    // rename() replaces an existing destination in one step, whereas QFile::rename would refuse.
    if (std::rename(QFile::encodeName(partial.fileName()).constData(), QFile::encodeName(destination).constData()) != 0)
        throw AudioRenderError(AudioRenderError::Step::write,
            QStringLiteral("Cannot move the processed audio to \u201c%1\u201d: %2")
                .arg(destination, QString::fromLocal8Bit(std::strerror(errno))));
    // Until here a throw makes the temporary file delete itself; once moved, its old name is no
    // longer ours to remove.
    partial.setAutoRemove(false);
}

void AudioProfileRenderer::configure(AudioProfile profile, EqualizerBands& eq, DynamicsSettings& dynamics,
    ReverbSettings& reverb)
{
    using Type = EqualizerBand::Type;
    // Bands a profile does not set stay bypassed, such as the fourth one of Warm. Unlike the bands
    // and the reverb, dynamics is not reset, so Original leaves it as passed in.
    for (EqualizerBand& band : eq)
        band.bypass = true;
    reverb = {ReverbSettings::Preset::mediumRoom, 0};
    auto set = [&eq](int index, Type type, double frequencyHz, double gainDb, double bandwidthOctaves) {
        eq[index] = {false, type, frequencyHz, gainDb, bandwidthOctaves};
    };
    switch (profile) {
    case AudioProfile::Original:
        return;
    case AudioProfile::Clear:
        set(0, Type::highPass, 80, 0, 0.7);
        set(1, Type::parametric, 250, -2, 1.0);
        set(2, Type::parametric, 4000, 3, 1.0);
        set(3, Type::highShelf, 10000, 1.5, 1.0);
        // In order: threshold, head room, attack, release, gain. The compressor's ratio follows as
        // 22 / 6, about 3.7, and 6 dB of gain is a factor of about 2.
        dynamics = {-22.0, 6.0, 0.003, 0.12, 6.0};
        return;
    case AudioProfile::Warm:
        set(0, Type::highPass, 60, 0, 0.7);
        set(1, Type::lowShelf, 200, 2.5, 1.0);
        set(2, Type::highShelf, 8000, -2.5, 1.0);
        dynamics = {-18.0, 12.0, 0.01, 0.25, 3.0};
        return;
    case AudioProfile::Cinematic:
        set(0, Type::highPass, 50, 0, 0.7);
        set(1, Type::lowShelf, 150, 3, 1.0);
        set(2, Type::parametric, 3000, 1.5, 1.2);
        set(3, Type::highShelf, 10000, -1.5, 1.0);
        // The other profiles keep the mix at 0, so only this one adds reverb.
        reverb = {ReverbSettings::Preset::mediumHall, 10};
        dynamics = {-20.0, 10.0, 0.008, 0.3, 3.5};
        return;
    }
}

QString AudioProfileRenderer::cacheKeyText(const QString& path, double modificationSeconds)
{
    return path + '|' + shortestRoundTrip(modificationSeconds);
}

std::uint64_t AudioProfileRenderer::djb2(const QByteArray& bytes)
{
    // Unsigned arithmetic wraps at 64 bits by design. For "a" (97) the result is 5381 * 33 + 97 =
    // 177670. The cast keeps bytes above 127 positive, whatever the sign of char.
    std::uint64_t hash = 5381;
    for (char byte : bytes)
        hash = hash * 33 + static_cast<unsigned char>(byte);
    return hash;
}

double AudioProfileRenderer::modificationSeconds(const QString& path)
{
    struct stat info {};
    // A file that cannot be examined counts as modified at 0; its key is still formed, and opening
    // it for a render reports the error.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    // For present-day times a double resolves about a quarter of a microsecond, so changes closer
    // together than that can share a key.
    return static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) / 1e9;
}

} // namespace ostrel
