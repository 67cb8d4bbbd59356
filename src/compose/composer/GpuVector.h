#pragma once
// Vector types with the sizes and alignments the shaders' uniform blocks use
// (std140): a Float2 is 8 bytes on an 8-byte boundary, a Float4 16 bytes on a
// 16-byte boundary. Records built from them can be uploaded byte for byte.

namespace ostrel {

struct alignas(8) Float2 {
    float x = 0;
    float y = 0;
    friend bool operator==(const Float2&, const Float2&) = default;
};

struct alignas(16) Float4 {
    float x = 0;
    float y = 0;
    float z = 0;
    float w = 0;
    friend bool operator==(const Float4&, const Float4&) = default;
};

inline Float2 float2(double x, double y)
{
    return {float(x), float(y)};
}

static_assert(sizeof(Float2) == 8 && alignof(Float2) == 8);
static_assert(sizeof(Float4) == 16 && alignof(Float4) == 16);

} // namespace ostrel
