/*
 * Lets tests drive canvas editing with coordinates that are easy to work out by hand. The fixture
 * gives CanvasEditing a factory that builds a fake mapper for the view size it is handed, so
 * points turn into video UV and back by plain scaling. Tests seed the editor through the add
 * helpers, send a gesture with drag, then read the result from the editor or the canvas state.
 */
#pragma once
// Canvas editing over a plain mapping: the video fills the canvas, so video
// UV is the canvas point divided by the canvas size.

#include "TransportFixture.h"

#include "canvas/CanvasEditing.h"

namespace ostrel::test {

class FakeCanvasMapper : public CanvasMapper {
public:
    FakeCanvasMapper(QSizeF viewSize, QRectF bubble) : size_(viewSize), bubble_(bubble) {}
    QPointF videoUV(QPointF p) const override { return {p.x() / size_.width(), p.y() / size_.height()}; }
    std::optional<QPointF> anchorPoint(double x, double y) const override
    {
        // Points less than a tenth of the video outside its edges still map: in a 1000 wide view x
        // 1.05 gives 1050, while 1.1 gives nullopt.
        if (x <= -0.1 || x >= 1.1 || y <= -0.1 || y >= 1.1)
            return std::nullopt;
        return QPointF(x * size_.width(), y * size_.height());
    }
    std::optional<QPointF> visibleCursorUV() const override { return std::nullopt; }
    QSizeF pinnedGap(const Annotation&) const override { return {0, 0}; }
    std::pair<AnnotationAnchorH, AnnotationAnchorV> placementAnchors(const Annotation&) const override
    {
        return {AnnotationAnchorH::Center, AnnotationAnchorV::Center};
    }
    QRectF cameraRect() const override { return bubble_; }
    QPointF cameraAnchorCenter(CameraAnchor anchor, double halfW, double halfH) const override
    {
        // BottomRight is named in neither test and falls through to column 2 and row 2. In a 1000
        // by 500 view with half sizes 75 and 50, TopRight gives (925, 50).
        const int column = anchor == CameraAnchor::TopLeft || anchor == CameraAnchor::Left ||
                                   anchor == CameraAnchor::BottomLeft
                               ? 0
                               : (anchor == CameraAnchor::Top || anchor == CameraAnchor::Bottom ? 1 : 2);
        const int row = anchor == CameraAnchor::TopLeft || anchor == CameraAnchor::Top ||
                                anchor == CameraAnchor::TopRight
                            ? 0
                            : (anchor == CameraAnchor::Left || anchor == CameraAnchor::Right ? 1 : 2);
        const double xs[] = {halfW, size_.width() / 2, size_.width() - halfW};
        const double ys[] = {halfH, size_.height() / 2, size_.height() - halfH};
        return {xs[column], ys[row]};
    }
    std::optional<QSizeF> rubberBandOffset(const QUuid&) const override { return std::nullopt; }

private:
    QSizeF size_;
    QRectF bubble_;
};

class CanvasFixture : public TransportFixture {
protected:
    CanvasFixture()
    {
        setClips({clip(0, 10)});
        transport.setCurrent(2.0);
    }

    Annotation addAnnotation(double x, double y, double start = 0, double end = 10, std::string text = "Hello")
    {
        Annotation a;
        a.x = x;
        a.y = y;
        a.start = start;
        a.end = end;
        a.text = std::move(text);
        auto list = editor.annotations();
        list.push_back(a);
        editor.setAnnotations(list);
        return a;
    }
    MaskRegion addMask(double x, double y, double w, double h, std::optional<double> start = {},
                       std::optional<double> end = {})
    {
        MaskRegion m;
        m.x = x;
        m.y = y;
        m.w = w;
        m.h = h;
        m.start = start;
        m.end = end;
        auto list = editor.masks();
        list.push_back(m);
        editor.setMasks(list);
        return m;
    }
    const MaskRegion& mask(size_t i) const { return editor.masks().at(i); }
    // A press at `from`, a move to `to` and the release there.
    void drag(QPointF from, QPointF to, bool shift = false, bool option = false, int clicks = 1)
    {
        // The first change has no travel, so the gesture begins at its start point before it
        // moves; only canvasEnd gets the click count.
        canvas.canvasChange({from, from, shift, option}, view);
        canvas.canvasChange({from, to, shift, option}, view);
        canvas.canvasEnd({from, to, shift, option}, clicks, view);
    }

    QSizeF view{1000, 500};
    QRectF bubble{800, 350, 150, 100};
    CanvasState state;
    // Declared after state, which must exist before it is passed in here. The lambda reads bubble
    // each time a mapper is made, so a test can change bubble first.
    CanvasEditing canvas{editor, state, transport, clock,
                         [this](QSizeF size) { return std::make_unique<FakeCanvasMapper>(size, bubble); }};
};

} // namespace ostrel::test
