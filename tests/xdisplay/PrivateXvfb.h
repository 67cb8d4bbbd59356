#pragma once
// A private Xvfb for one test fixture: started with -displayfd at a known
// screen size, DISPLAY pointed at it while it lives (so every X connection
// the code under test opens goes there), stopped at the end. It is also the
// test's own client of that display, to put windows on it and drive it.
// An Xvfb that cannot start, or ends before it names its display, is not
// waited past: ok() is false at once and problem() says why.

#include "xdisplay/XTestClient.h"

#include <QByteArray>
#include <QProcess>

#include <string>

namespace ostrel::test {

class PrivateXvfb : public XTestClient {
public:
    PrivateXvfb(int width, int height);
    ~PrivateXvfb();

    const std::string& name() const { return name_; }
    // Why ok() is false: what became of Xvfb, with its output.
    const std::string& problem() const { return problem_; }

private:
    QProcess process_;
    std::string name_;
    std::string problem_;
    QByteArray previous_;
    bool hadPrevious_ = false;
};

// Spaces input events in time, for code that tells events apart by when
// they came (never to wait for a result: wait on a condition for that).
void sleepMs(int milliseconds);

} // namespace ostrel::test
