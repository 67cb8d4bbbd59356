/*
 * Works out on the CPU, in double precision, what a flat scene should look like, for comparison
 * with rendered frames. referenceFrame() asks sceneAt() for each pixel centre, which layers
 * background, shadow and card in premultiplied linear light, and resolved() then encodes the sum
 * as 8-bit sRGB. The shapes all come from one signed distance function, and the last two functions
 * measure how far images or pixels are apart.
 */
#include "compose/support/SceneReference.h"

#include <algorithm>
#include <cmath>

namespace ostrel::test {

double srgbToLinear(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double linearToSrgb(double c)
{
    return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
}

// The edges must differ, as their distance is the divisor; the shadow ensures this with its least
// softness of 0.5.
double smoothstep(double edge0, double edge1, double x)
{
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// Negative inside, zero on the outline, positive outside. Continuous corners take 1.6 times the
// radius and a fourth-power norm in place of the circle's, and the radius never exceeds the
// shorter half side. For half sizes 24 × 12 and a circular radius of 6, the centre gives -6 - 6 =
// -12 and the point (24, 0) gives 6 - 6 = 0.
double roundedRectDistance(double px, double py, double halfW, double halfH, double radius, bool continuous)
{
    const double r = std::clamp(radius * (continuous ? 1.6 : 1.0), 0.0, std::min(halfW, halfH));
    const double qx = std::abs(px) - halfW + r;
    const double qy = std::abs(py) - halfH + r;
    const double mx = std::max(qx, 0.0);
    const double my = std::max(qy, 0.0);
    const double corner = continuous ? std::sqrt(std::sqrt(mx * mx * mx * mx + my * my * my * my)) : std::hypot(mx, my);
    return corner + std::min(std::max(qx, qy), 0.0) - r;
}

namespace {

// Colours come in as straight sRGB; they are made linear before the alpha is multiplied in,
// because the curve must not act on premultiplied values.
Rgba premultiplied(double r, double g, double b, double a)
{
    return {srgbToLinear(r) * a, srgbToLinear(g) * a, srgbToLinear(b) * a, a};
}

Rgba over(const Rgba& top, const Rgba& under)
{
    const double k = 1 - top.a;
    return {top.r + under.r * k, top.g + under.g * k, top.b + under.b * k, top.a + under.a * k};
}

Rgba background(const Uniforms& u, double x, double y)
{
    if (u.bgNone >= 0.5f)
        return {};
    const double dx = std::sin(u.bgAngle);
    const double dy = std::cos(u.bgAngle);
    // The canvas's length along the gradient direction, so t runs from exactly 0 to 1 between
    // opposite corners. At angle 0 it is the height, with bgTop at y = 0 and bgBottom at the lower
    // edge.
    const double extent = std::abs(dx) * u.canvasSize.x + std::abs(dy) * u.canvasSize.y;
    const double t = std::clamp(((x - u.canvasSize.x / 2) * dx + (y - u.canvasSize.y / 2) * dy) / extent + 0.5, 0.0, 1.0);
    const Rgba top = premultiplied(u.bgTop.x, u.bgTop.y, u.bgTop.z, u.bgTop.w);
    const Rgba bottom = premultiplied(u.bgBottom.x, u.bgBottom.y, u.bgBottom.z, u.bgBottom.w);
    return {top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t, top.b + (bottom.b - top.b) * t,
            top.a + (bottom.a - top.a) * t};
}

// Multiplying by the zoom turns card units into screen pixels, which keeps the soft edge one pixel
// wide at any zoom. On the outline itself the result is 0.5.
double coverage(double distance, double zoom)
{
    return std::clamp(0.5 - distance * zoom, 0.0, 1.0);
}

} // namespace

// Takes canvas pixels with y downwards. Tilt, masks and a background image are not read, so it
// describes only scenes without them.
Rgba sceneAt(const Uniforms& u, double x, double y, QColor video)
{
    const bool continuous = u.cornerStyle >= 0.5f;
    const double cx = u.focus.x + (x - u.canvasSize.x / 2) / u.zoom - u.frameCenter.x;
    const double cy = u.focus.y + (y - u.canvasSize.y / 2) / u.zoom - u.frameCenter.y;
    const double card = coverage(roundedRectDistance(cx, cy, u.frameHalfSize.x, u.frameHalfSize.y, u.cornerRadius, continuous), u.zoom);
    // An inset larger than the card would make the half sizes negative; the floor of 0.5 keeps the
    // shape valid.
    const double halfW = std::max(double(u.frameHalfSize.x) - u.contentInset, 0.5);
    const double halfH = std::max(double(u.frameHalfSize.y) - u.contentInset, 0.5);
    const double radius = std::max(double(u.cornerRadius) - std::max(double(u.contentInset), 0.0), 0.0);
    // Without an inset band the content is the card itself (no fringe of
    // the frame colour along its anti-aliased edge).
    const double content = u.contentInset > 0 ? coverage(roundedRectDistance(cx, cy, halfW, halfH, radius, continuous), u.zoom) : 1.0;

    const Rgba videoColor = premultiplied(video.redF(), video.greenF(), video.blueF(), 1);
    const Rgba band = premultiplied(u.frameColor.x, u.frameColor.y, u.frameColor.z, u.frameColor.w);
    auto mix = [](double a, double b, double t) { return a + (b - a) * t; };
    // The card's edge coverage and its fading scale all four channels alike, as premultiplied
    // colours require.
    const double k = card * u.cardAlpha;
    const Rgba cardColor{mix(band.r, videoColor.r, content) * k, mix(band.g, videoColor.g, content) * k,
                         mix(band.b, videoColor.b, content) * k, mix(band.a, 1.0, content) * k};

    Rgba under = background(u, x, y);
    if (u.shadowOpacity > 0) {
        const double spread = u.shadowTint.w;
        const double distance = roundedRectDistance(cx - u.shadowOffset.x, cy - u.shadowOffset.y, u.frameHalfSize.x + spread,
                                                    u.frameHalfSize.y + spread, u.cornerRadius + spread, continuous);
        const double softness = std::max(double(u.shadowSoftness), 0.5);
        // Falls from full strength at -softness to none at +softness. On the shadow's outline, an
        // opacity of 0.5 with an opaque card gives 0.25; a fading card takes its shadow with it.
        const double alpha = u.shadowOpacity * u.cardAlpha * (1 - smoothstep(-softness, softness, distance));
        under = over(premultiplied(u.shadowTint.x, u.shadowTint.y, u.shadowTint.z, alpha), under);
    }
    return over(cardColor, under);
}

// The sRGB curve applies to straight colour, so alpha is divided out, the value encoded and alpha
// multiplied back in. A linear 0.25 at alpha 0.5 is straight 0.5, encodes to about 0.735 and ends
// as 94. Near-zero alpha gives black and avoids the division.
QColor resolved(const Rgba& c)
{
    const double a = std::clamp(c.a, 0.0, 1.0);
    auto encode = [a](double v) {
        const double straight = a > 1e-5 ? std::clamp(v / a, 0.0, 1.0) : 0.0;
        return int(std::lround(linearToSrgb(straight) * a * 255));
    };
    return QColor(encode(c.r), encode(c.g), encode(c.b), int(std::lround(a * 255)));
}

QImage referenceFrame(const Uniforms& u, QColor video)
{
    QImage image(int(u.canvasSize.x), int(u.canvasSize.y), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = resolved(sceneAt(u, x + 0.5, y + 0.5, video));
            // c holds premultiplied values already.
            image.setPixel(x, y, qRgba(c.red(), c.green(), c.blue(), c.alpha()));
        }
    }
    return image;
}

// The largest difference in any channel, alpha included. The loops follow the size of a, so b must
// be at least as large, and an empty a gives 0, which looks like a perfect match; check for null
// images first.
int maxDifference(const QImage& a, const QImage& b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return worst;
}

// The channels are compared as they stand, so both colours must be premultiplied in the same way,
// as resolved() returns them.
int difference(QRgb p, QColor e)
{
    return std::max({std::abs(qRed(p) - e.red()), std::abs(qGreen(p) - e.green()), std::abs(qBlue(p) - e.blue()),
                     std::abs(qAlpha(p) - e.alpha())});
}

} // namespace ostrel::test
