#pragma once
// Damaged copies of generated media, made the way files break in practice:
// bytes overwritten in place (a bad sector, a broken copy) or a file cut
// short (a crash while writing). Packets are found with the ffprobe command.

#include <QString>

#include <functional>

namespace ostrel::test {

// Copies `source` to `target` with the first bytes of the chosen packets of
// one stream ("v" or "a", ffprobe's stream specifier) overwritten with 0xFF,
// which no decoder takes. `chosen(index, count)` picks packets by their
// place in the stream. Returns `target` (a failed expectation on failure).
QString damagePackets(const QString& source, const QString& target, const QString& stream,
                      const std::function<bool(int index, int count)>& chosen);

// Copies `source` to `target` cut halfway through the data of the packet of
// `stream` that lies `packetsFromEnd` packets before the last one in the file.
QString cutInsidePacket(const QString& source, const QString& target, const QString& stream,
                        int packetsFromEnd);

// Copies `source`, remuxed with its index before its data (as movies made for
// the web are), to `target` broken off after `fraction` of its bytes, like a
// copy interrupted part way: the index still lists every sample.
QString interruptedCopy(const QString& source, const QString& target, double fraction);

// Copies `source`, remuxed as recordings are written (an empty index up
// front, a fragment per key frame), to `target` as a recording killed before
// its first fragment was on disk whole leaves it: the header alone, or with
// the first fragment's index but not one picture of its data.
QString killedBeforeItsFirstFragment(const QString& source, const QString& target, bool keepFragmentIndex = false);

} // namespace ostrel::test
