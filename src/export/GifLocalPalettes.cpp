/*
 * Copies a GIF from one device to the other in a single forward pass, changing only the header and
 * the image descriptors. The global table is read into memory and left out of the output, then
 * written after each descriptor that has no table of its own. Extensions and compressed image data
 * pass through unchanged.
 */
#include "export/GifLocalPalettes.h"

#include <QByteArray>
#include <QIODevice>

namespace ostrel {

namespace {

constexpr char kExtension = 0x21;
constexpr char kImage = 0x2C;
constexpr char kTrailer = 0x3B;

bool copy(QIODevice& in, QIODevice& out, qint64 count)
{
    const QByteArray bytes = in.read(count);
    return bytes.size() == count && out.write(bytes) == count;
}

// Data sub-blocks up to and including the zero-length terminator.
bool copySubBlocks(QIODevice& in, QIODevice& out)
{
    for (;;) {
        char length = 0;
        if (!in.getChar(&length) || !out.putChar(length))
            return false;
        if (length == 0)
            return true;
        // A plain char may be signed, so a length of 200 would read as -56 without the cast.
        if (!copy(in, out, quint8(length)))
            return false;
    }
}

// The low three bits hold the table's size as a power of two: 0 gives 2 colours in 6 bytes, 7
// gives 256 colours in 768 bytes.
int tableBytes(quint8 packed)
{
    return 3 * (1 << ((packed & 7) + 1));
}

} // namespace

bool moveGlobalPaletteToFrames(QIODevice& in, QIODevice& out)
{
    QByteArray header = in.read(13);
    if (header.size() != 13 || !header.startsWith("GIF8"))
        return false;
    const quint8 screenPacked = quint8(header[10]);
    QByteArray global;
    if (screenPacked & 0x80) {
        global = in.read(tableBytes(screenPacked));
        if (global.size() != tableBytes(screenPacked))
            return false;
    }
    header[10] = char(screenPacked & 0x70); // keep the colour resolution only
    // The background colour is an index into the global table, which is gone.
    header[11] = 0;
    if (out.write(header) != 13)
        return false;
    for (;;) {
        char block = 0;
        if (!in.getChar(&block) || !out.putChar(block))
            return false;
        if (block == kTrailer)
            return true;
        if (block == kExtension) {
            if (!copy(in, out, 1) || !copySubBlocks(in, out))
                return false;
        } else if (block == kImage) {
            QByteArray descriptor = in.read(9);
            if (descriptor.size() != 9)
                return false;
            const quint8 packed = quint8(descriptor[8]);
            const bool local = packed & 0x80;
            // Keeps the interlace bit, sets the local table bit and takes the size from the
            // header: 0x40 with a 256-colour global table becomes 0xC7. The sort bit is dropped.
            if (!local && !global.isEmpty())
                descriptor[8] = char((packed & 0x40) | 0x80 | (screenPacked & 7));
            if (out.write(descriptor) != 9)
                return false;
            // With neither a local nor a global table this writes nothing, and 0 bytes written
            // equals the empty size, so the frame passes as it is.
            if (local ? !copy(in, out, tableBytes(packed)) : out.write(global) != global.size())
                return false;
            // One byte, the LZW minimum code size, stands before the sub-blocks.
            if (!copy(in, out, 1) || !copySubBlocks(in, out))
                return false;
        } else {
            return false;
        }
    }
}

} // namespace ostrel
