#pragma once
// The capture engines behind the flow's ports: the shared screen recorder,
// the device recorder, and the camera and microphone companions.
// Main thread only; the engines' own threads stay behind their futures and
// callbacks.

#include "captureflow/FlowPorts.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>

namespace ostrel {

class CompanionRecorder;
class DeviceRecorder;
class ScreenRecorder;

class ScreenMoviePort : public MovieRecorderPort {
public:
    explicit ScreenMoviePort(ScreenRecorder& recorder);
    ~ScreenMoviePort() override;
    void start(const CaptureTarget& target, bool systemAudio,
               std::function<void(std::optional<QString>)> done) override;
    std::optional<QDateTime> captureStartDate() const override;
    void stop(bool discard, const CompanionHandOff& companions, std::function<void()> done) override;
    void clearLastError() override;

private:
    ScreenRecorder& recorder_;
    QMetaObject::Connection stoppedItself_;
    QMetaObject::Connection noticed_;
};

class DeviceMoviePort : public MovieRecorderPort {
public:
    explicit DeviceMoviePort(DeviceRecorder& recorder);
    ~DeviceMoviePort() override;
    void start(const CaptureTarget& target, bool systemAudio,
               std::function<void(std::optional<QString>)> done) override;
    std::optional<QDateTime> captureStartDate() const override;
    void stop(bool discard, const CompanionHandOff& companions, std::function<void()> done) override;

private:
    DeviceRecorder& recorder_;
    QMetaObject::Connection endedItself_;
};

class CompanionPortAdapter : public CompanionPort {
public:
    // needsFirstFrame: a file without a first frame is not kept (the camera).
    CompanionPortAdapter(CompanionRecorder& recorder, bool needsFirstFrame);
    ~CompanionPortAdapter() override;
    void refreshDevices() override;
    bool hasSelection() const override;
    void arm() override;
    void disarm() override;
    bool isRecording() const override;
    void startRecording(const QString& path) override;
    void stopRecording(std::function<void(std::optional<QString>, std::optional<QDateTime>)> done) override;
    void discardRecording(std::function<void()> done) override;

    // Where the movie ends, asked when this companion stops (on the steady
    // clock; none: where the stop is): the companion keeps what its device
    // captured up to there, so the two end together.
    std::function<std::optional<std::int64_t>()> movieEnd;

private:
    CompanionRecorder& recorder_;
    bool needsFirstFrame_;
    QMetaObject::Connection endedItself_;
};

} // namespace ostrel
