/*
 * Opens the path once as a descriptor and has FFmpeg demux through that descriptor.
 */
#include "platform/media/PrivateInput.h"

#include "platform/desktop/RegularFile.h"
#include "platform/media/PrivateOutput.h"

#include <unistd.h>

namespace ostrel::media {

std::unique_ptr<PrivateInput> PrivateInput::open(const QString& path, int* code)
{
    auto fail = [code](int value) {
        if (code)
            *code = value;
        return nullptr;
    };
    const int fd = openRegularFileForReading(path);
    if (fd < 0)
        return fail(AVERROR(-fd));
    // Owned from here on, so a failing avformat_open_input still closes fd.
    std::unique_ptr<PrivateInput> input(new PrivateInput(fd));
    AVFormatContext* raw = nullptr;
    if (const int opened = avformat_open_input(&raw, descriptorUrl(fd).c_str(), nullptr, nullptr); opened < 0)
        return fail(opened);
    input->format_.reset(raw);
    return input;
}

PrivateInput::~PrivateInput()
{
    // Members are destroyed after this body, so without the reset the descriptor would go first.
    format_.reset();
    ::close(fd_);
}

} // namespace ostrel::media
