#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace ostrel::player {

// Tells, from the bitstream alone, which packets of a stream hold only
// pictures no other picture refers to (H.264: every slice with nal_ref_idc
// 0). A seek passing over such packets need not hand them to the decoder at
// all: with frame threads each packet handed over takes a thread's turn even
// when the decoder discards it, so leaving them out lets more of the
// pictures that are decoded run at once. Packets of other codecs, and any
// packet it cannot read, are never taken as such.
class NonReferencePackets {
public:
    NonReferencePackets() = default;  // takes no packet as such
    explicit NonReferencePackets(const AVCodecParameters& parameters);

    bool onlyNonReference(const AVPacket& packet) const;

private:
    enum class Framing {
        none,            // not a codec read here
        lengthPrefixed,  // avcC: each unit after a big-endian length
        startCodes,      // Annex B: each unit after 00 00 01
    };
    bool lengthPrefixedNonReference(const uint8_t* data, int size) const;
    static bool startCodesNonReference(const uint8_t* data, int size);

    Framing framing_ = Framing::none;
    int lengthSize_ = 4;
};

}  // namespace ostrel::player
