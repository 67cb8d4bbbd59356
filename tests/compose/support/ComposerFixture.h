#pragma once
// Frame composers for the composer's tests: a 1920 × 1080 canvas showing a
// 1920 × 1080 video edge to edge, one clip of 10 s, and camera tracks with
// one fixed-focus segment.

#include "compose/composer/FrameComposer.h"
#include "compose/tracks/CameraTrack.h"

#include <QColor>

#include <cstdlib>
#include <memory>

namespace ostrel::test {

inline FrameComposer plainComposer(QSizeF canvas = {1920, 1080}, QSizeF video = {1920, 1080})
{
    FrameComposer composer;
    composer.canvasSize = canvas;
    composer.videoSize = video;
    composer.clips = {Clip{QUuid::createUuid(), 0, 10, std::nullopt}};
    return composer;
}

// A large annotation "Edge" at a video point, fully shown over the first 10 s.
inline Annotation largeAnnotationAt(QPointF videoUV, QUuid id = QUuid::createUuid())
{
    Annotation annotation;
    annotation.id = id;
    annotation.start = -1; // faded in already at 0 s
    annotation.end = 10;
    annotation.text = "Edge";
    annotation.x = videoUV.x();
    annotation.y = videoUV.y();
    annotation.size = AnnotationSize::Large;
    return annotation;
}

// A segment from start to end at the level, jumping in and out with cuts,
// its focus fixed at a video point.
inline std::shared_ptr<const CameraTrack> fixedCamera(double start, double end, double level, QPointF focus,
    double duration = 10, bool cuts = true)
{
    CameraSegment segment;
    segment.id = QUuid::createUuid();
    segment.start = start;
    segment.end = end;
    segment.level = level;
    segment.manualFocus = true;
    segment.focus = focus;
    segment.zoomIn = cuts ? CameraTransition::instant() : CameraTransition::smooth(0.8);
    segment.zoomOut = segment.zoomIn;
    return std::make_shared<const CameraTrack>(
        std::vector<CameraSegment>{segment}, nullptr, duration, [](QPointF uv) { return uv; });
}

// Each of red, green and blue within the tolerance.
inline bool colorNear(QColor actual, QColor expected, int tolerance)
{
    return std::abs(actual.red() - expected.red()) <= tolerance
        && std::abs(actual.green() - expected.green()) <= tolerance
        && std::abs(actual.blue() - expected.blue()) <= tolerance;
}

} // namespace ostrel::test
