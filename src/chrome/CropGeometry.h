#pragma once
// The rectangle arithmetic of the crop sheet, in video pixels (origin top
// left, y down): the clamp every crop passes through, hit zones of the
// pointer, drags that move or resize the crop, typed sizes and locked ratios,
// and the mapping between video pixels and the canvas the frame is fitted
// into. Pure values; any thread.

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace ostrel {

// Where a press lands: a corner (both non-zero), an edge (one non-zero) or
// the inside (isMove). -1 is the left or top edge, 1 the right or bottom one.
struct CropZone {
    int cx = 0;
    int cy = 0;
    bool isMove = false;
    bool operator==(const CropZone&) const = default;
};

// A drag in progress: its zone and the crop when it began.
struct CropDrag {
    CropZone zone;
    QRectF start;
};

class CropGeometry {
public:
    static constexpr double minSide = 100;

    // videoSize: the video in pixels; cropBounds: where the crop may lie
    // (a width of 0 or less stands for the whole video).
    CropGeometry(QSizeF videoSize, QRectF cropBounds);

    QSizeF videoSize() const { return videoSize_; }
    QRectF bounds() const { return bounds_; }
    std::optional<double> aspect() const { return aspect_; }
    // Locks (or frees) the ratio width / height without touching a crop.
    void setAspect(std::optional<double> aspect) { aspect_ = aspect; }

    // Inside the bounds, at least minSide a side (before the ratio), and
    // shrunk to the locked ratio; moved back inside rather than shrunk.
    QRectF clampRect(const QRectF& rect) const;
    // A resize: the side or corner opposite the dragged one stays, the
    // rectangle never turns inside out, and a locked ratio holds.
    QRectF constrain(const QRectF& raw, int cx, int cy, const QRectF& anchor) const;
    // The zone at p for the crop; grip = 16 canvas points in video pixels.
    static std::optional<CropZone> zone(QPointF p, const QRectF& crop, double gripScale);
    // The crop for a drag whose pointer has moved by `translation` video
    // pixels from the press.
    QRectF dragged(const CropDrag& drag, QPointF translation) const;

    // A typed width or height (the other follows a locked ratio).
    QRectF withSize(const QRectF& crop, std::optional<double> width, std::optional<double> height) const;
    // A typed position, counted from the bounds' top-left corner.
    QRectF withPosition(const QRectF& crop, std::optional<double> x, std::optional<double> y) const;
    // Locks the ratio and returns the largest rectangle of it inside the
    // crop, centred on it and clamped; with none, frees it and keeps the crop.
    QRectF applyAspect(const QRectF& crop, std::optional<double> aspect);
    // "Free", "16:9", ..., "Custom".
    QString aspectLabel() const;

    // The four field texts: width, height and the position in the bounds.
    struct FieldTexts {
        QString width, height, x, y;
        bool operator==(const FieldTexts&) const = default;
    };
    FieldTexts fieldTexts(const QRectF& crop) const;

    // The content fitted into the container, centred.
    static QRectF fittedRect(QSizeF content, QSizeF container);
    // The fit of the bounds in a canvas, and canvas points per video pixel.
    QRectF fit(QSizeF canvas) const;
    double scale(QSizeF canvas) const;
    QRectF displayRect(const QRectF& rect, QSizeF canvas) const;
    QPointF toVideo(QPointF canvasPoint, QSizeF canvas) const;

    // The editor's crop fractions as a rectangle, and back.
    static QRectF rectFromFractions(QSizeF videoSize, double left, double top, double right, double bottom);
    struct Fractions {
        double left = 0, top = 0, right = 0, bottom = 0;
    };
    static Fractions fractionsFromRect(QSizeF videoSize, const QRectF& rect);
    // A device recording keeps its 4-pixel frame edge out of the crop.
    static QRectF boundsFor(QSizeF videoSize, bool deviceRecording);

    // Typed field text: trimmed, read in the C locale, finite or nothing.
    static std::optional<double> parseField(const QString& text);

private:
    QSizeF videoSize_;
    QRectF bounds_;
    std::optional<double> aspect_;
};

} // namespace ostrel
