/*
 * Pins the exact text a user reads for export errors. Plain codes are checked from a table, while
 * the errors that carry details are built by their own factory functions and checked one by one. A
 * change of wording has to be made here as well.
 */
#include "export/ExportError.h"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

TEST(ExportErrorTest, Messages)
{
    using Code = ExportError::Code;
    const std::pair<Code, const char*> cases[] = {
        {Code::NoVideoTrack, "The file has no video track."},
        {Code::NoPictures, "The movie holds no pictures: the recording was cut short before a picture was saved."},
        {Code::EmptyTrim, "The clip range is empty."},
        {Code::WriterFailed, "Couldn't write the export file."},
        {Code::ReaderFailed, "Could not read the recording."},
        {Code::OpenGlUnavailable, "OpenGL is not available."},
        {Code::PixelBufferFailed, "Couldn't create the pixel buffer."},
        {Code::EndlessTimeline,
         "The video's length can't be worked out: a clip speed, pause or animation length is out of range."},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(ExportError(code).message(), QString::fromUtf8(text));
    EXPECT_EQ(ExportError::gpuFailed("device lost").message(),
              "Rendering failed on the GPU (device lost). Close other tabs or apps using the GPU and try again.");
    // An empty detail keeps its brackets.
    EXPECT_EQ(ExportError::gpuFailed("").message(),
              "Rendering failed on the GPU (). Close other tabs or apps using the GPU and try again.");
    // Seconds are rounded to one decimal, not cut off: 1.04 reads 1.0 and 12.96 reads 13.0.
    EXPECT_EQ(ExportError::outputTooShort(1.04, 12.96).message(),
              "The export ended after 1.0 s of the 13.0 s the timeline lasts. The recording may be shorter than its "
              "clips.");
    // Whole numbers keep their decimal, so a day reads 86400.0.
    EXPECT_EQ(ExportError::clipsPastRecording(86400, 3.04).message(),
              "The clips run to 86400.0 s, but the recording ends at 3.0 s. Open the project again to fit its clips "
              "to the recording.");
    // The exception passes on the message of the error it wraps.
    EXPECT_EQ(ExportFailure(ExportError(Code::EmptyTrim)).message(), "The clip range is empty.");
}

} // namespace
} // namespace ostrel
