#pragma once
// The compositor's maths on the CPU, in double precision with the exact sRGB
// curves, for the flat card (no tilt, no glare): what a pixel of the scene
// should be. Tests compare GL pixels with it at chosen points and over whole
// small frames (goldens made here, nothing committed).

#include "compose/composer/Uniforms.h"

#include <QColor>
#include <QImage>

namespace ostrel::test {

struct Rgba {
    double r = 0, g = 0, b = 0, a = 0;
};

double srgbToLinear(double c);
double linearToSrgb(double c);
double smoothstep(double edge0, double edge1, double x);
double roundedRectDistance(double px, double py, double halfW, double halfH, double radius, bool continuous);

// The premultiplied scene colour at canvas point (x, y) (pixel centres are
// at +0.5) in linear light, for a video of one sRGB colour.
Rgba sceneAt(const Uniforms& u, double x, double y, QColor video);
// The 8-bit premultiplied sRGB output of a linear premultiplied colour.
QColor resolved(const Rgba& linear);
// A whole frame of sceneAt(), resolved.
QImage referenceFrame(const Uniforms& u, QColor video);

// The largest difference of any channel, 0…255, between two equal-size images.
int maxDifference(const QImage& a, const QImage& b);
// The largest channel difference between a pixel and a colour.
int difference(QRgb pixel, QColor expected);

} // namespace ostrel::test
