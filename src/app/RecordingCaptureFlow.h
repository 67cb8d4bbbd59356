#pragma once
// The shell's capture flow: the live capture flow with its bar, overlay and
// engines, handing finished movies to the editor and its elapsed time to the
// tray. Created by the application's flow factory on first use.

#include "app/CaptureFlow.h"

#include <QPointer>

#include <memory>

namespace ostrel {

class LiveCaptureFlow;
class QuestionBox;

class RecordingCaptureFlow : public CaptureFlow {
public:
    RecordingCaptureFlow();
    ~RecordingCaptureFlow() override;

    void begin() override;
    bool isRecording() const override;
    bool isActive() const override;
    void hideCaptureBar() override;
    std::optional<QRect> captureBarArea() const override;
    void discardRecording() override;
    void stopRecording() override;
    void stopRecordingForExit(std::function<void()> stopped) override;

    LiveCaptureFlow& live() const { return *live_; }

private:
    class TrayStatus;
    void tellProblem(const QString& text);
    void keepProblemInView();
    bool capturing_ = false;
    bool handOver_ = true; // finished movies go to the editor
    std::unique_ptr<TrayStatus> status_;
    std::unique_ptr<LiveCaptureFlow> live_;
    QPointer<QuestionBox> problemBox_; // the last recording stopped by itself
};

} // namespace ostrel
