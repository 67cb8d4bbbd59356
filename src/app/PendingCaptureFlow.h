#pragma once
// The capture flow of a build that does not record yet: nothing ever runs,
// and "New recording" says so instead of doing nothing silently.

#include "app/CaptureFlow.h"

#include <functional>

namespace ostrel {

class PendingCaptureFlow : public CaptureFlow {
public:
    // tell shows a message to the user (a modal message box in the app).
    explicit PendingCaptureFlow(std::function<void(const QString&)> tell);

    void begin() override;
    bool isRecording() const override { return false; }
    void hideCaptureBar() override {}
    void discardRecording() override {}

private:
    std::function<void(const QString&)> tell_;
};

} // namespace ostrel
