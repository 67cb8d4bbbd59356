/*
 * Paints the timeline from one layout snapshot taken in the constructor, which also fixes the clip
 * spans and pause blocks for the given width. A paint call records the exposed area and then works
 * from back to front: the ruler, the clip track, the lanes that are shown, and last the playhead
 * and hover lines over them. Rows are drawn in their own coordinates, from y = 0, after the
 * painter has been moved to the row's top. Selection, hover and drag state are read from the
 * controller and its state during painting, and decide colours, handles and marks.
 */
#include "timeline/TimelinePainter.h"

#include "timeline/FrameGrid.h"
#include "timeline/LaneItemEdits.h"
#include "timeline/RoundedFill.h"
#include "timeline/TimelineBlockStyle.h"
#include "timeline/TimelineBlocks.h"
#include "timeline/TimelineLabels.h"
#include "uikit/FHover.h"
#include "uikit/IconSet.h"
#include "uikit/TextLook.h"
#include "uikit/Theme.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace ostrel {

namespace {

QColor withAlpha(QColor color, double alpha)
{
    // The clamp keeps computed opacities, such as those scaled by hover progress, inside the range
    // Qt accepts.
    color.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return color;
}

QColor accentAt(double alpha) { return withAlpha(Theme::accent(), alpha); }

QFont monoFont(int pixelSize, QFont::Weight weight = QFont::Normal)
{
    return sizedFont(Theme::mono(), pixelSize, weight);
}

QFont labelFont(int pixelSize, QFont::Weight weight = QFont::Normal)
{
    return sizedFont(Theme::label(), pixelSize, weight);
}

const QFont& playheadFont()
{
    // The font is built on first use and then kept. playheadLabelRect measures with it and
    // paintRuler draws with it, so the pill fits its text only as long as both use this one.
    static const QFont font = monoFont(10, QFont::Medium);
    return font;
}

const QFont& rulerFont()
{
    static const QFont font = monoFont(9);
    return font;
}

const QFont& clipLengthFont()
{
    // Shared by clipLengthLabelRect, which measures the label, and paintClip, which draws it; a
    // different font in either would make the text miss the gap found for it.
    static const QFont font = monoFont(10);
    return font;
}

void roundedFill(QPainter& painter, const QRectF& rect, double radius, const QColor& color)
{
    RoundedFill::fill(painter, rect, radius, color);
}

// This overload serves the gradients. It leaves the painter without a pen and with the given
// brush, so code that draws text or outlines afterwards sets its own.
void roundedFill(QPainter& painter, const QRectF& rect, double radius, const QBrush& brush)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    painter.drawRoundedRect(rect, radius, radius);
}

} // namespace

// The rows are derived from the layout's inputs, so layout_ has to be declared before rows_ in the
// class. The controller's state is dereferenced here and must exist.
TimelinePainter::TimelinePainter(const TimelineController& controller, double width)
    : controller_(controller)
    , state_(*controller.state())
    , layout_(controller.inputs())
    , rows_(TimelineRows::of(layout_.inputs()))
    , width_(std::max(1.0, width))
{
    // Clips, playhead and zoom blocks share these spans, which keeps them aligned during an edge
    // drag, when the row is laid out at the scale of the press.
    spans_ = layout_.clipSpans(width_);
    // The floor keeps the ruler's tick spacing above zero for an empty timeline. The hold blocks
    // use the layout's own total and test it for zero themselves.
    total_ = std::max(0.001, layout_.total());
    // Collected up front because a clip's length label has to avoid the pause blocks, which are
    // painted only after the clips.
    for (const Dwell& dwell : layout_.activeDwells())
        pauseBlocks_.push_back(TimelineBlocks::dwell(layout_, dwell, width_));
}

QRectF TimelinePainter::playheadLabelRect(const QString& text, double px, double width)
{
    const QFontMetricsF metrics(playheadFont());
    // The text gets 8 points of padding on either side. For a pill 60 wide with the playhead at
    // 10, the centred left edge would be -20 and is moved to 0. If the pill is wider than the
    // ruler, the inner max keeps the clamp's upper bound from falling below its lower one, and the
    // pill starts at 0.
    const double w = metrics.horizontalAdvance(text) + 16;
    const double h = metrics.height() + 7;
    // Centred on the playhead and on the ruler, but kept on the ruler at both ends.
    const double left = std::clamp(px - w / 2, 0.0, std::max(0.0, width - w));
    return {left, TimelineRows::rulerHeight / 2 - h / 2, w, h};
}

QColor TimelinePainter::frostedFill(bool active, bool hovered)
{
    // Active takes precedence over hovered. paintLaneBlock blends the other two colours by hover
    // progress, so the hovered one is reached gradually.
    if (active)
        return QColor(31, 114, 230);
    if (hovered)
        return QColor(40, 78, 139);
    return QColor(39, 65, 106);
}

void TimelinePainter::paintDwellGlyph(QPainter& painter, QPointF centre, double size, const QColor& color)
{
    // The glyph is a bar, an arrow and a bar, scaled from the size but with bars of fixed
    // thickness. At size 9 the spacing is 1.8 and the arrow 6.48, which makes 13.08 points in all,
    // centred on the given point.
    const double spacing = 0.2 * size;
    const double arrow = 0.72 * size;
    const double width = 1.5 + spacing + arrow + spacing + 1.5;
    double x = centre.x() - width / 2;
    const double top = centre.y() - size / 2;
    roundedFill(painter, QRectF(x, top, 1.5, size), 0.75, color);
    x += 1.5 + spacing;
    IconSet::paint(painter, QRectF(x, centre.y() - arrow / 2, arrow, arrow), QStringLiteral("arrow.right"), color);
    x += arrow + spacing;
    roundedFill(painter, QRectF(x, top, 1.5, size), 0.75, color);
}

bool TimelinePainter::visible(const QRectF& block) const
{
    // Only the horizontal extent is compared, because blocks are in row coordinates while the
    // exposed area is in those of the whole timeline. An empty exposed area means that everything
    // is painted, and a block that just touches the area counts as visible.
    return exposed_.isEmpty() || (block.right() >= exposed_.left() && block.left() <= exposed_.right());
}

void TimelinePainter::paint(QPainter& painter, const QRectF& exposed) const
{
    // Stored before any row is painted, as visible() reads it from the row functions. A call
    // therefore leaves this one piece of state behind for the next call to replace.
    exposed_ = exposed;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    paintRuler(painter);
    painter.save();
    // The save and restore around each row undo the translation, so a row function can draw from y
    // = 0 and cannot shift the rows after it.
    painter.translate(0, rows_.top(TimelineRow::Track));
    paintTrack(painter);
    painter.restore();
    if (rows_.showZoomLane) {
        painter.save();
        painter.translate(0, rows_.top(TimelineRow::ZoomLane));
        paintZoomLane(painter);
        painter.restore();
    }
    if (rows_.showAnnotationLane) {
        painter.save();
        painter.translate(0, rows_.top(TimelineRow::AnnotationLane));
        paintAnnotationLane(painter);
        painter.restore();
    }
    if (rows_.showMaskLane) {
        painter.save();
        painter.translate(0, rows_.top(TimelineRow::MaskLane));
        paintMaskLane(painter);
        painter.restore();
    }
    // Painted last and without a translation, since these lines run across the rows and have to
    // lie over the blocks.
    paintLines(painter);
    painter.restore();
}

// ---- Ruler

std::vector<TimelinePainter::RulerLabel> TimelinePainter::rulerLabels(double width, double total,
                                                                     const QRectF& playheadPill)
{
    // Ticks are at least 90 points apart: a width of 900 gives 10 intervals and 11 labels. The cap
    // is applied before the conversion to int, which would be undefined for a huge width. Narrow
    // rulers fall back to two intervals, so a start, a middle and an end remain.
    int n = int(std::min(width / 90, 1.0e5));
    if (n < 3)
        n = 2;
    const QFontMetricsF metrics(rulerFont());
    // The pill hides the labels it would touch, with a little air between
    // it and the ones that stay.
    const QRectF covered = playheadPill.adjusted(-4, 0, 4, 0);
    // As many places as the spacing needs, so that no two labels read the
    // same; one more wherever rounding still makes two alike.
    int decimals = TimelineLabels::rulerDecimals(total / n);
    QStringList texts;
    for (;;) {
        texts.clear();
        for (int i = 0; i <= n; ++i)
            texts.append(TimelineLabels::ruler(total * i / n, decimals));
        // A set drops equal texts, so a smaller size means that two ticks read alike. Each retry
        // rebuilds the whole list with one more place, and the limit on places ends the loop even
        // when the ticks are too close to tell apart.
        const bool unique = QSet<QString>(texts.begin(), texts.end()).size() == texts.size();
        if (unique || decimals >= TimelineLabels::maxRulerDecimals)
            break;
        ++decimals;
    }
    std::vector<RulerLabel> labels;
    for (int i = 0; i <= n; ++i) {
        const QString& text = texts[i];
        const double x = double(i) / n * width;
        const double advance = metrics.horizontalAdvance(text);
        // The first label begins at its tick and the last ends at it, so neither runs off the
        // ruler; those between are centred on their ticks.
        const double left = i == 0 ? x : i == n ? x - advance : x - advance / 2;
        const QRectF rect(left, 4, advance, metrics.height());
        if (!rect.intersects(covered))
            labels.push_back({text, rect});
    }
    return labels;
}

void TimelinePainter::paintRuler(QPainter& painter) const
{
    // The pill is placed before the labels are chosen, because rulerLabels leaves out those it
    // would cover. It is painted after them.
    const double px = layout_.playheadX(spans_, width_);
    const QString playhead = controller_.playheadLabel();
    const QRectF pill = playheadLabelRect(playhead, px, width_);

    const QFont& font = rulerFont();
    painter.setFont(font);
    painter.setPen(Theme::secondaryText());
    // Drawing text at a point places its baseline there, so the ascent is added to the top of the
    // label's rectangle.
    const double ascent = QFontMetricsF(font).ascent();
    for (const RulerLabel& label : rulerLabels(width_, total_, pill)) {
        if (visible(label.rect))
            painter.drawText(QPointF(label.rect.left(), label.rect.top() + ascent), label.text);
    }

    roundedFill(painter, pill, TimelineBlockStyle::playheadPillRadius, Theme::accent());
    painter.setFont(playheadFont());
    painter.setPen(Qt::white);
    painter.drawText(pill, Qt::AlignCenter, playhead);
}

// ---- Clip track

void TimelinePainter::paintTrack(QPainter& painter) const
{
    const double h = TimelineLayout::trackHeight;
    roundedFill(painter, QRectF(0, 0, width_, h), TimelineBlockStyle::trackCornerRadius, Theme::contrast(0.07));

    // How far the dragged edge may go: to the neighbour's edge.
    const std::optional<ClipDrag>& drag = controller_.clipDrag();
    const std::vector<Clip>& clips = layout_.inputs().clips;
    // During an edge drag the room available to the clip is outlined beneath the blocks. It shows
    // only where the blocks painted later do not cover it.
    if (drag && drag->isEdge()) {
        for (const ClipSpan& span : spans_) {
            if (span.clip.id != drag->id)
                continue;
            const std::size_t i = std::size_t(span.index);
            const double pps = drag->secondsPerPoint > 0 ? 1.0 / drag->secondsPerPoint : 0;
            const double sp = TimelineLayout::effectiveSpeed(span.clip);
            // The first clip can reach back to source time 0 and the last one forward to the end
            // of the recording.
            const double prevEnd = i > 0 ? clips[i - 1].end : 0;
            const double nextStart = i + 1 < clips.size() ? clips[i + 1].start : layout_.inputs().duration;
            // Source distance becomes points through the clip's speed and the scale of the press:
            // a start at 5 with the neighbour's end at 3, speed 2 and 20 points per second puts
            // the limit (5 - 3) / 2 * 20 = 20 points to the left.
            const double left = TimelineLayout::finiteX(span.x1 - (span.clip.start - prevEnd) / sp * pps);
            const double right = TimelineLayout::finiteX(span.x2 + (nextStart - span.clip.end) / sp * pps);
            const QRectF outline(left, 0, std::max(2.0, right - left), h);
            painter.setBrush(Theme::contrast(0.09));
            painter.setPen(QPen(Theme::contrast(0.15), 1));
            // The half point inset keeps a pen one point wide inside the outline's rectangle.
            painter.drawRoundedRect(outline.adjusted(0.5, 0.5, -0.5, -0.5), TimelineBlockStyle::trackCornerRadius,
                                    TimelineBlockStyle::trackCornerRadius);
        }
    }

    const TimelineInputs& in = layout_.inputs();
    // A held fade occupies time of its own and gets its own block, while one without a hold is
    // shaded onto the clip in paintClip. The test of the total guards the division below.
    if (in.enterHoldsVideo && in.enterFade > 0 && layout_.total() > 0) {
        const double b = TimelineLayout::finiteX(in.enterFade / layout_.total() * width_);
        // Two points are left free between the hold and the first clip. A hold of 2 s in a total
        // of 20 s on 1000 points takes 100 and is drawn 98 wide.
        const QRectF block(0, 0, std::max(2.0, b - 2), h);
        QLinearGradient gradient(block.topLeft(), block.topRight());
        gradient.setColorAt(0, accentAt(0.04));
        gradient.setColorAt(1, accentAt(0.28));
        roundedFill(painter, block, TimelineBlockStyle::holdCornerRadius, gradient);
    }
    if (in.exitHoldsVideo && in.exitFade > 0 && layout_.total() > 0) {
        const double b = TimelineLayout::finiteX(in.exitFade / layout_.total() * width_);
        const double bw = std::max(2.0, b - 2);
        // Mirror of the intro block: it is anchored to the row's right end, and the tint fades
        // outwards, away from the clips.
        const QRectF block(width_ - bw, 0, bw, h);
        QLinearGradient gradient(block.topLeft(), block.topRight());
        gradient.setColorAt(0, accentAt(0.28));
        gradient.setColorAt(1, accentAt(0.04));
        roundedFill(painter, block, TimelineBlockStyle::holdCornerRadius, gradient);
    }

    // Pauses lie inside clips, so they have to be painted after all of them or the clip fills
    // would hide them.
    for (const ClipSpan& span : spans_)
        paintClip(painter, span);
    for (const Dwell& dwell : layout_.activeDwells())
        paintDwell(painter, dwell);

    // Where a cut or a pause would go.
    if ((state_.cutMode() || state_.dwellMode()) && controller_.hoverX()) {
        QPen pen(Theme::contrast(0.5), 1.5);
        // Qt counts dash lengths in pen widths, so dividing by 1.5 yields dashes of 4 points and
        // gaps of 3. The flat cap matters too, as a square cap would lengthen the dashes and eat
        // into the gaps.
        pen.setDashPattern({4 / 1.5, 3 / 1.5});
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        const double x = TimelineLayout::finiteX(*controller_.hoverX());
        painter.drawLine(QPointF(x, 0), QPointF(x, h));
    }
}

void TimelinePainter::paintClip(QPainter& painter, const ClipSpan& span) const
{
    // The block's geometry comes from TimelineBlocks, and the number of spans goes with it. The
    // handles, fades and texts below are placed relative to this rectangle and not to the span.
    const QRectF block = TimelineBlocks::clip(span, spans_.size(), width_);
    if (!visible(block))
        return;
    const Clip& clip = span.clip;
    const bool selected = state_.selectedClipIDs().contains(clip.id);
    const double hovered = controller_.hoverProgress(clip.id);
    constexpr double radius = TimelineBlockStyle::clipCornerRadius;
    // An idle clip goes from 0.30 to 0.45 opacity as the hover progresses; a selected one stays at
    // 0.85 whatever the pointer does.
    roundedFill(painter, block, radius, accentAt(selected ? 0.85 : 0.30 + 0.15 * hovered));

    const double bw = block.width();
    const double length = TimelineLayout::outputLength(clip);
    const TimelineInputs& in = layout_.inputs();
    QPainterPath shape;
    // The rounded path is built only when a fade needs it and is reused if the same clip has both.
    // It serves as a clip path because fillRect alone would paint over the block's rounded
    // corners.
    const auto blockShape = [&]() -> const QPainterPath& {
        if (shape.isEmpty())
            shape.addRoundedRect(block, radius, radius);
        return shape;
    };
    // Only the first clip carries the intro fade, and only when the fade does not hold the video;
    // a held one already has its own block on the track.
    if (span.index == 0 && in.enterFade > 0 && !in.enterHoldsVideo) {
        // The fade's share of the clip's output length becomes its share of the block: 1 s on a 5
        // s clip drawn 200 points wide covers 40. A fade longer than the clip stops at the block's
        // far edge.
        const double fw = std::min(bw, in.enterFade * bw / std::max(0.001, length));
        QLinearGradient gradient(block.left(), 0, block.left() + fw, 0);
        gradient.setColorAt(0, QColor(0, 0, 0, 140));
        gradient.setColorAt(1, QColor(0, 0, 0, 0));
        painter.save();
        painter.setClipPath(blockShape());
        painter.fillRect(QRectF(block.left(), block.top(), fw, block.height()), gradient);
        painter.restore();
    }
    // The outro counterpart on the last clip, darkening towards the right edge. A lone clip is
    // both first and last and can show both fades.
    if (std::size_t(span.index) + 1 == spans_.size() && in.exitFade > 0 && !in.exitHoldsVideo) {
        const double fw = std::min(bw, in.exitFade * bw / std::max(0.001, length));
        QLinearGradient gradient(block.right() - fw, 0, block.right(), 0);
        gradient.setColorAt(0, QColor(0, 0, 0, 0));
        gradient.setColorAt(1, QColor(0, 0, 0, 140));
        painter.save();
        painter.setClipPath(blockShape());
        painter.fillRect(QRectF(block.right() - fw, block.top(), fw, block.height()), gradient);
        painter.restore();
    }

    if (bw > 72) {
        // The length shown is the clip's own output time and does not include its pauses, although
        // the block's width does.
        const QString text = TimelineLabels::clipLength(length);
        if (const std::optional<QRectF> label = clipLengthLabelRect(block, text, pauseBlocks_)) {
            painter.setFont(clipLengthFont());
            painter.setPen(Theme::contrast(0.75));
            painter.drawText(*label, Qt::AlignCenter, text);
        }
    }

    const std::optional<ClipDrag>& drag = controller_.clipDrag();
    const bool dragged = drag && drag->id == clip.id;
    // Handles appear with the hover, and only on blocks wider than 40 points. The edge being
    // dragged is exempt: its handle stays at full strength even when the block has shrunk below
    // that.
    const double idle = bw > 40 ? 0.45 * hovered : 0;
    const double leading = dragged && drag->zone == ClipDrag::Zone::Leading ? 1 : idle;
    const double trailing = dragged && drag->zone == ClipDrag::Zone::Trailing ? 1 : idle;
    paintHandles(painter, block, leading, trailing);

    if (dragged && drag->isEdge()) {
        const bool lead = drag->zone == ClipDrag::Zone::Leading;
        // Positive means that the clip has grown. A start moved from 5 to 4 gives +1.0 s, and an
        // end moved from 10 to 8 gives -2.0 s. This is source time, not divided by the clip's
        // speed.
        const double diff = lead ? drag->original.start - clip.start : clip.end - drag->original.end;
        const QString text = TimelineLabels::trimDifference(diff);
        static const QFont font = monoFont(9);
        const QFontMetricsF metrics(font);
        const QSizeF size(metrics.horizontalAdvance(text) + 10, metrics.height() + 4);
        // The chip starts 14 points in from the dragged edge, clear of the handle, which takes up
        // 7 to 9.5.
        const double x = lead ? block.left() + 14 : block.right() - 14 - size.width();
        const QRectF chip(QPointF(x, block.center().y() - size.height() / 2), size);
        roundedFill(painter, chip, size.height() / 2, QColor(35, 35, 35));
        painter.setFont(font);
        painter.setPen(Theme::isDark() ? withAlpha(Qt::white, 0.92) : withAlpha(Qt::black, 0.9));
        painter.drawText(chip, Qt::AlignCenter, text);
    }
}

// Tries the centre of the block first, then the gap between the pauses that lets the label sit
// nearest to it. The result is empty when no gap is wide enough, and the caller then draws no
// label.
std::optional<QRectF> TimelinePainter::clipLengthLabelRect(const QRectF& block, const QString& text,
                                                           const std::vector<QRectF>& pauses)
{
    // A little air between the label and a marker; the clip's edges keep
    // room for the trim handles.
    constexpr double air = 4;
    constexpr double edgeRoom = 12;
    const QFontMetricsF metrics(clipLengthFont());
    const QSizeF size(metrics.horizontalAdvance(text), metrics.height());
    const auto centredAt = [&](double x) {
        return QRectF(QPointF(x - size.width() / 2, block.center().y() - size.height() / 2), size);
    };
    // The markers that lie over this clip's row, as spans with their air.
    std::vector<std::pair<double, double>> covered;
    for (const QRectF& pause : pauses) {
        // A pause must overlap the block in both directions, with its air counted sideways, before
        // it restricts the label.
        if (pause.right() + air > block.left() && pause.left() - air < block.right() && pause.bottom() > block.top() &&
            pause.top() < block.bottom())
            covered.emplace_back(pause.left() - air, pause.right() + air);
    }
    const QRectF centred = centredAt(block.center().x());
    const bool centreFree = std::none_of(covered.begin(), covered.end(), [&](const auto& span) {
        return span.second > centred.left() && span.first < centred.right();
    });
    if (centreFree)
        return centred;

    // The sweep below walks from left to right and needs the spans in order of their left edges.
    std::sort(covered.begin(), covered.end());
    std::optional<double> best;
    const auto consider = [&](double from, double to) {
        // This also rejects gaps of negative width, which arise when markers overlap each other or
        // reach into the edge room.
        if (to - from < size.width())
            return;
        // The position in a gap that lies closest to the block's centre. On a tie the strict
        // comparison keeps the earlier gap, the one on the left.
        const double x = std::clamp(block.center().x(), from + size.width() / 2, to - size.width() / 2);
        if (!best || std::abs(x - block.center().x()) < std::abs(*best - block.center().x()))
            best = x;
    };
    // For a block from 0 to 200, a label 30 wide and a marker covering 80 to 120, the gap from 12
    // to 80 allows a centre at 65 and the gap from 120 to 188 one at 135. Both are 35 away from
    // 100, so the left one wins and the label spans 50 to 80.
    double from = block.left() + edgeRoom;
    for (const auto& [left, right] : covered) {
        consider(from, std::min(left, block.right() - edgeRoom));
        // Taking the maximum matters when a short span lies within a longer one: the free space
        // begins after the longer one.
        from = std::max(from, right);
    }
    // The gap after the last marker is not covered by the loop and has to be considered
    // separately.
    consider(from, block.right() - edgeRoom);
    if (!best)
        return std::nullopt;
    return centredAt(*best);
}

void TimelinePainter::paintHandles(QPainter& painter, const QRectF& block, double leadingOpacity,
                                   double trailingOpacity) const
{
    const QColor color = Theme::contrast(0.9);
    // The bars are 13 points high, so half of that centres them. Each sits 7 points inside its
    // edge: the trailing one starts at 9.5 because its own width of 2.5 is included.
    const double y = block.center().y() - 6.5;
    if (leadingOpacity > 0)
        roundedFill(painter, QRectF(block.left() + 7, y, 2.5, 13), 1.25, withAlpha(color, 0.9 * leadingOpacity));
    if (trailingOpacity > 0)
        roundedFill(painter, QRectF(block.right() - 9.5, y, 2.5, 13), 1.25, withAlpha(color, 0.9 * trailingOpacity));
}

void TimelinePainter::paintDwell(QPainter& painter, const Dwell& dwell) const
{
    const QRectF block = TimelineBlocks::dwell(layout_, dwell, width_);
    if (!visible(block))
        return;
    // The selection is comparable directly with the id, so no separate test for an empty selection
    // is needed.
    const bool selected = state_.selectedDwellID() == dwell.id;
    roundedFill(painter, block, TimelineBlockStyle::dwellCornerRadius, accentAt(selected ? 0.55 : 0.38));
    // Below this width the glyph, about 13 points wide at size 9, would crowd the block's edges.
    if (block.width() > 26)
        paintDwellGlyph(painter, block.center(), 9, withAlpha(Qt::white, 0.9));
    if (selected) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Theme::contrast(0.95), 1.5));
        // The inset is half the pen's width, which keeps the selection outline within the block.
        painter.drawRoundedRect(block.adjusted(0.75, 0.75, -0.75, -0.75), TimelineBlockStyle::dwellCornerRadius,
                                TimelineBlockStyle::dwellCornerRadius);
    }
}

// ---- Lanes

void TimelinePainter::paintLaneBackground(QPainter& painter) const
{
    // The background leaves out what leadX and tailX take at the two ends, since lane items have
    // no place over the holds. At least 2 points remain when the ends take up the whole row.
    const double leadX = TimelineBlocks::leadX(layout_, width_);
    const double tailX = TimelineBlocks::tailX(layout_, width_);
    roundedFill(painter, QRectF(leadX, 0, std::max(2.0, width_ - leadX - tailX), TimelineLayout::trackHeight),
                TimelineBlockStyle::laneCornerRadius, Theme::contrast(0.03));
}

void TimelinePainter::paintLaneBlock(QPainter& painter, const LaneBlockStyle& style, const QRectF& block,
                                     bool selected, double hovered, const QString& icon, double iconAbove,
                                     const QString& text, double textAbove, bool leadingDragged,
                                     bool trailingDragged) const
{
    // A selected block ignores the hover. Otherwise the fill moves between the idle and hovered
    // colours with the progress passed in.
    roundedFill(painter, block, style.cornerRadius, selected ? frostedFill(true, false)
                                             : FHover::mix(frostedFill(false, false), frostedFill(false, true), hovered));
    const double bw = block.width();
    const QColor foreground = Theme::isDark() ? withAlpha(Qt::white, 0.92) : withAlpha(Qt::black, 0.9);
    // The caller sets the widths from which icon and text appear. Text is drawn only along with
    // the icon, so a lane that raises the icon's limit out of reach gets a bare block.
    const bool showIcon = bw > iconAbove;
    const bool showText = !text.isEmpty() && bw > textAbove;
    if (showIcon) {
        static const QFont font = labelFont(10);
        const QFontMetricsF metrics(font);
        const QRectF inner = block.adjusted(style.contentInset, 0, -style.contentInset, 0);
        // The 15 points are the icon's 11 and the gap of 4. Longer text is limited to the space
        // that remains and elided to it when drawn.
        const double textWidth = showText ? std::min(metrics.horizontalAdvance(text), inner.width() - 15) : 0;
        // Icon and text are centred as one group: a text 50 wide makes a row of 11 + 4 + 50 = 65,
        // which starts 32.5 points left of the centre.
        const double rowWidth = 11 + (showText ? 4 + textWidth : 0);
        const double x = inner.center().x() - rowWidth / 2;
        IconSet::paint(painter, QRectF(x, block.center().y() - 5.5, 11, 11), icon, foreground);
        if (showText) {
            painter.setFont(font);
            painter.setPen(foreground);
            const QRectF textRect(x + 15, block.top(), textWidth, block.height());
            painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                             metrics.elidedText(text, Qt::ElideRight, textWidth));
        }
    }
    const double idle = bw > 40 ? 0.45 * hovered : 0;
    paintHandles(painter, block, leadingDragged ? 1 : idle, trailingDragged ? 1 : idle);
}

void TimelinePainter::paintZoomLane(QPainter& painter) const
{
    paintLaneBackground(painter);
    // One segment can give several blocks, as clips between which its time was cut leave separate
    // parts. Each part is tested for visibility and painted on its own, with the same selection
    // and hover.
    for (const ZoomSegment& segment : controller_.model()->zoomSegments())
        for (const QRectF& block : TimelineBlocks::zoom(layout_, segment, spans_, width_))
            if (visible(block))
                paintZoomBlock(painter, segment, block);
}

void TimelinePainter::paintZoomBlock(QPainter& painter, const ZoomSegment& segment, const QRectF& block) const
{
    const std::optional<ZoomDrag>& drag = controller_.zoomDrag();
    static const QFont levelFont = monoFont(10);
    const QColor foreground = Theme::isDark() ? withAlpha(Qt::white, 0.92) : withAlpha(Qt::black, 0.9);
    const bool selected = state_.selectedSegmentID() == segment.id;
    const double hovered = controller_.hoverProgress(segment.id);
    const bool dragged = drag && drag->id == segment.id;
    // The huge limits switch off the shared icon and text, because the zoom content below differs:
    // it has two texts in separate colours. Fill and handles still come from the common function.
    paintLaneBlock(painter, TimelineBlockStyle::zoomBlock, block, selected, hovered, {}, 1.0e9, {}, 1.0e9,
                   dragged && drag->zone == LaneDragZone::LeadingEdge,
                   dragged && drag->zone == LaneDragZone::TrailingEdge);
    const double bw = block.width();
    // The content comes in steps: nothing up to 40 points, the icon alone up to 72, and icon,
    // level and mode above that.
    if (bw <= 40)
        return;
    const QFontMetricsF metrics(levelFont);
    QString level;
    QString mode;
    double rowWidth = 11;
    if (bw > 72) {
        // A segment without a level of its own shows the controller's default.
        level = TimelineLabels::zoomLevel(segment.level.value_or(TimelineController::defaultZoomLevel()));
        mode = segment.mode == ZoomSegment::Mode::Manual ? QStringLiteral("M") : QStringLiteral("A");
        // The full width has to be known before anything is drawn, since the whole row is centred
        // in the block.
        rowWidth += 4 + metrics.horizontalAdvance(level) + 4 + metrics.horizontalAdvance(mode);
    }
    double x = block.center().x() - rowWidth / 2;
    IconSet::paint(painter, QRectF(x, block.center().y() - 5.5, 11, 11), QStringLiteral("plus.magnifyingglass"),
                   foreground);
    // An empty level means that the block was too narrow for texts and that only the icon is
    // shown.
    if (level.isEmpty())
        return;
    painter.setFont(levelFont);
    x += 15;
    painter.setPen(foreground);
    painter.drawText(QRectF(x, block.top(), metrics.horizontalAdvance(level) + 1, block.height()),
                     Qt::AlignVCenter | Qt::AlignLeft, level);
    x += metrics.horizontalAdvance(level) + 4;
    painter.setPen(Theme::contrast(0.55));
    painter.drawText(QRectF(x, block.top(), metrics.horizontalAdvance(mode) + 1, block.height()),
                     Qt::AlignVCenter | Qt::AlignLeft, mode);
}

namespace {

// The shadow of a block on the block drawn just before it: a dark band on
// the lower block where the upper one comes near, so shadows show where
// blocks overlap and never on the empty lane.
void paintShadowOn(QPainter& painter, const LaneBlockStyle& style, const QRectF& lower, const QRectF& upper)
{
    constexpr double reach = 15;
    // The upper block is widened by the reach on both sides and cut to the lower one: for a lower
    // block from 0 to 100 and an upper from 90 to 200 the band runs from 75 to 100. The upper
    // block then covers 90 to 100, and 75 to 90 stays visible as the shadow. Blocks further apart
    // than the reach give an empty band.
    const QRectF band = lower.intersected(upper.adjusted(-reach, 0, reach, 0));
    if (band.isEmpty())
        return;
    RoundedFill::fill(painter, band, style.cornerRadius, QColor(0, 0, 0, 70));
}

} // namespace

void TimelinePainter::paintAnnotationLane(QPainter& painter) const
{
    // The vector's order is the painting order, so later entries lie on top. The selection takes
    // part in the ordering, which is why it is passed along.
    const std::vector<Annotation> ordered =
        LaneItemEdits::annotationsZOrdered(controller_.model()->annotations(), state_.selectedAnnotationID());
    std::vector<StackedBlock> blocks;
    blocks.reserve(ordered.size());
    for (const Annotation& annotation : ordered)
        blocks.push_back({annotation.id, TimelineBlocks::annotation(layout_, annotation, width_),
                          QString::fromStdString(annotation.text)});
    const std::optional<AnnDrag>& drag = controller_.annDrag();
    // Annotation and mask drags are different types, so each is reduced to its id and zone, which
    // is what paintStackedLane needs to light the handle being dragged.
    paintStackedLane(painter, TimelineBlockStyle::annotationBlock, blocks, state_.selectedAnnotationID(),
                     drag ? std::optional(std::pair(drag->id, drag->zone)) : std::nullopt,
                     QStringLiteral("bubble.middle.bottom"), 84);
}

void TimelinePainter::paintMaskLane(QPainter& painter) const
{
    const std::vector<MaskRegion> ordered =
        LaneItemEdits::masksZOrdered(controller_.model()->masks(), state_.selectedMaskID());
    std::vector<StackedBlock> blocks;
    blocks.reserve(ordered.size());
    // Masks have no text of their own and are labelled by mode; a mode other than Highlight reads
    // as Blur.
    for (const MaskRegion& mask : ordered)
        blocks.push_back({mask.id, TimelineBlocks::mask(layout_, mask, width_),
                          mask.mode == MaskMode::Highlight ? QStringLiteral("Highlight") : QStringLiteral("Blur")});
    const std::optional<MaskDrag>& drag = controller_.maskDrag();
    // The last argument is the width above which the label appears. It is larger than the
    // annotations' 84, while the icon's limit is the same for both lanes.
    paintStackedLane(painter, TimelineBlockStyle::maskBlock, blocks, state_.selectedMaskID(),
                     drag ? std::optional(std::pair(drag->id, drag->zone)) : std::nullopt,
                     QStringLiteral("square.dashed"), 92);
}

void TimelinePainter::paintStackedLane(QPainter& painter, const LaneBlockStyle& style,
                                       const std::vector<StackedBlock>& blocks,
                                       const std::optional<QUuid>& selected,
                                       const std::optional<std::pair<QUuid, LaneDragZone>>& drag, const QString& icon,
                                       double textAbove) const
{
    paintLaneBackground(painter);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const StackedBlock& block = blocks[i];
        // Skipping a block does not affect the rest: the next one still looks up its predecessor's
        // rectangle by index, even if that one was not painted.
        if (!visible(block.rect))
            continue;
        // The shadow falls on the block before and has to be painted before the current one, which
        // then hides the part beneath itself. Only the direct predecessor in the order receives
        // it.
        if (i > 0)
            paintShadowOn(painter, style, blocks[i - 1].rect, block.rect);
        const bool dragged = drag && drag->first == block.id;
        paintLaneBlock(painter, style, block.rect, selected == block.id, controller_.hoverProgress(block.id), icon, 40,
                       block.text, textAbove, dragged && drag->second == LaneDragZone::LeadingEdge,
                       dragged && drag->second == LaneDragZone::TrailingEdge);
    }
}

// ---- Lines over the rows

void TimelinePainter::paintLines(QPainter& painter) const
{
    const double top = rows_.linesTop();
    const double bottom = rows_.contentHeight();
    // The same spans and width as in paintRuler, so the line meets the middle of the pill unless
    // the pill was pushed in at an end of the ruler.
    const double px = layout_.playheadX(spans_, width_);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 60));
    // A translucent dark bar 2.5 points wide lies under the accent line of 1.5, leaving half a
    // point of dark on each side so the line stands out on blocks of similar colour. Both start 8
    // points above the top of the lines.
    painter.drawRect(QRectF(px - 1.25, top - 8, 2.5, bottom - top + 8));
    painter.setBrush(Theme::accent());
    painter.drawRect(QRectF(px - 0.75, top - 8, 1.5, bottom - top + 8));

    const std::optional<ClipDrag>& drag = controller_.clipDrag();
    const bool edgeDrag = drag && drag->isEdge();
    // In cut and pause mode the track draws its own dashed marker at the pointer, so this line
    // stays away. It is also hidden during playback and while a clip's edge is dragged.
    if (controller_.hoverX() && !state_.cutMode() && !state_.dwellMode() && !state_.isPlaying() && !edgeDrag) {
        const double x = TimelineLayout::finiteX(*controller_.hoverX());
        painter.setBrush(withAlpha(Qt::white, 0.4));
        painter.drawRect(QRectF(x - 0.75, top, 1.5, bottom - top));
    }
}

} // namespace ostrel
