#include "platform/media/player/NonReferencePackets.h"

namespace ostrel::player {
namespace {

// What one H.264 unit says about the picture of its packet.
enum class UnitKind { nonReferenceSlice, neutral, other };

UnitKind h264UnitKind(uint8_t header)
{
    const int type = header & 0x1f;
    const int referenceIdc = (header >> 5) & 0x3;
    if (header & 0x80)  // forbidden_zero_bit: not a unit to trust
        return UnitKind::other;
    if (type == 1)  // a slice of a picture other than an IDR picture
        return referenceIdc == 0 ? UnitKind::nonReferenceSlice : UnitKind::other;
    // Supplemental information, access unit delimiter, filler: nothing a
    // later picture depends on. Parameter sets, ends of sequence and all
    // else make the packet one to decode.
    if (type == 6 || type == 9 || type == 12)
        return UnitKind::neutral;
    return UnitKind::other;
}

}  // namespace

NonReferencePackets::NonReferencePackets(const AVCodecParameters& parameters)
{
    if (parameters.codec_id != AV_CODEC_ID_H264)
        return;
    const uint8_t* extra = parameters.extradata;
    if (parameters.extradata_size >= 7 && extra[0] == 1) {
        framing_ = Framing::lengthPrefixed;
        lengthSize_ = (extra[4] & 0x3) + 1;
    } else {
        framing_ = Framing::startCodes;
    }
}

bool NonReferencePackets::onlyNonReference(const AVPacket& packet) const
{
    if (!packet.data || packet.size <= 0)
        return false;
    switch (framing_) {
    case Framing::lengthPrefixed:
        return lengthPrefixedNonReference(packet.data, packet.size);
    case Framing::startCodes:
        return startCodesNonReference(packet.data, packet.size);
    case Framing::none:
        break;
    }
    return false;
}

bool NonReferencePackets::lengthPrefixedNonReference(const uint8_t* data, int size) const
{
    bool slices = false;
    int at = 0;
    while (at < size) {
        if (size - at < lengthSize_ + 1)
            return false;
        uint64_t length = 0;
        for (int i = 0; i < lengthSize_; ++i)
            length = (length << 8) | data[at + i];
        at += lengthSize_;
        if (length == 0 || length > uint64_t(size - at))
            return false;
        const UnitKind kind = h264UnitKind(data[at]);
        if (kind == UnitKind::other)
            return false;
        slices = slices || kind == UnitKind::nonReferenceSlice;
        at += int(length);
    }
    return slices;
}

bool NonReferencePackets::startCodesNonReference(const uint8_t* data, int size)
{
    // Bytes before the first start code would be a unit not read here.
    const int first = size > 3 && data[0] == 0 && data[1] == 0 && data[2] == 0 ? 1 : 0;
    if (size < first + 4 || data[first] != 0 || data[first + 1] != 0 || data[first + 2] != 1)
        return false;
    bool slices = false;
    bool units = false;
    for (int at = first; at + 3 < size; ++at) {
        if (data[at] != 0 || data[at + 1] != 0 || data[at + 2] != 1)
            continue;
        const UnitKind kind = h264UnitKind(data[at + 3]);
        if (kind == UnitKind::other)
            return false;
        units = true;
        slices = slices || kind == UnitKind::nonReferenceSlice;
        at += 3;
    }
    return units && slices;
}

}  // namespace ostrel::player
