/*
 * Draws a card with a picture, a name and a duration, and swaps the still for live frames while
 * the pointer is over it. The constructor requests the still, and the card paints without it until
 * it arrives. Entering and leaving set hovering_, drive the brightening, and start or stop the
 * player, whose reports store a scaled frame and ask for a repaint. Whatever arrives late, a frame
 * or the opened movie, checks hovering_ before it changes what is shown.
 */
#include "app/RecentClipCard.h"

#include "app/MovieStill.h"
#include "app/ShellColors.h"
#include "platform/media/player/MediaItem.h"
#include "platform/media/player/MediaPlayer.h"
#include "storage/ProjectSaver.h"
#include "uikit/TextLook.h"
#include "uikit/TimedTransition.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <variant>

namespace ostrel {
namespace {

constexpr QSize boxSize(190, 107);

} // namespace

RecentClipCard::RecentClipCard(const Recording& recording, std::function<void()> onOpen, QWidget* parent)
    : QWidget(parent)
    , recording_(recording)
    , onOpen_(std::move(onOpen))
    , hover_(new TimedTransition(120, TimedTransition::easeOut(), 0, this))
{
    connect(hover_, &TimedTransition::changed, this, qOverload<>(&QWidget::update));
    setObjectName("recentClipCard");
    // Box 107, gap 8, name 16, gap 2, duration 14: 147 pixels in all. paintEvent() lays out with
    // the same numbers, so both must change together.
    setFixedSize(boxSize.width(), boxSize.height() + 8 + 16 + 2 + 14);
    setCursor(Qt::PointingHandCursor);
    setToolTip(recording.projectPath.value_or(recording.moviePath));
    MovieStill::request(recording.moviePath, stillPixels, this, [this](const QImage& image) {
        thumbnail_ = image;
        // Looked up only once the still has come; until then duration_ is empty and its line is
        // painted blank.
        duration_ = MovieStill::cachedSeconds(recording_.moviePath);
        update();
    });
}

// Defined here, where MediaPlayer is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
RecentClipCard::~RecentClipCard() = default;

double RecentClipCard::hoverLevel() const { return hover_->value(); }

// The app's own player, muted, made on the first hover and kept for the
// card's life; the movie is opened once, off the main thread, and starts
// over when it ends, for as long as the pointer stays.
void RecentClipCard::startHoverPlayback()
{
    // The first hover only builds the player and begins opening the movie. Playing starts when the
    // continuation below calls this method again and finds both in place.
    if (!hoverPlayer_) {
        hoverPlayer_ = std::make_unique<player::MediaPlayer>();
        player::MediaPlayer* player = hoverPlayer_.get();
        player->setMuted(true);
        connect(player, &player::MediaPlayer::timeReported, this, [this, player] {
            // Without this check a report arriving after the pointer left would bring back the
            // frame that stopHoverPlayback() cleared.
            if (!hovering_)
                return;
            const player::VideoFrame frame = player->currentFrame();
            if (frame.isNull())
                return;
            // Scaled to device pixels: at a ratio of 2 the box is 380 × 214, so a 1920 × 1080
            // frame is kept as 380 × 214 instead of in full.
            playingFrame_ = frame.toImage().scaled(boxSize * devicePixelRatio(), Qt::KeepAspectRatioByExpanding,
                                                   Qt::FastTransformation);
            update();
        });
        connect(player, &player::MediaPlayer::playedToEnd, this, [player] {
            player->seek(0);
            player->setRate(1);
        });
        QPointer<RecentClipCard> card = this;
        // The worker gets its own copy of the path and never touches the card; the continuation
        // has the card as its context.
        auto opening = QtConcurrent::run([path = recording_.moviePath] { return player::MediaItem::open(path); });
        opening.then(this, [card](const std::variant<player::MediaItemPtr, player::PlayerError>& opened) {
            // A failed opening leaves hoverItem_ null, so later hovers stop at the check further
            // down and the card keeps showing its still.
            const auto* item = std::get_if<player::MediaItemPtr>(&opened);
            if (!card || !item)
                return;
            card->hoverItem_ = *item;
            if (card->hovering_)
                card->startHoverPlayback();
        });
        return;
    }
    if (!hoverItem_)
        return; // still opening: it starts once it is open
    hoverItem_->setResumeSeconds(0);
    hoverPlayer_->replaceItem(hoverItem_);
    hoverPlayer_->seek(0);
    hoverPlayer_->setRate(1);
}

// Paused and back at the start; the movie's decoders go until the next
// hover, the player and its opened movie stay.
void RecentClipCard::stopHoverPlayback()
{
    // Cleared before the early return, so paintEvent() falls back to the still in either case.
    playingFrame_ = QImage();
    if (!hoverPlayer_)
        return;
    hoverPlayer_->setRate(0);
    hoverPlayer_->replaceItem(nullptr);
    if (hoverItem_)
        hoverItem_->setResumeSeconds(0);
}

QString RecentClipCard::timeString(double seconds)
{
    if (!std::isfinite(seconds))
        return QStringLiteral("0:00");
    // Rounded before it is split, so that 59.6 becomes 60 and reads "1:00", not "0:60".
    const long long s = std::llround(seconds);
    return QString::asprintf("%lld:%02lld", s / 60, s % 60);
}

void RecentClipCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect box(QPoint(0, 0), boxSize);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(box), 8, 8);
    painter.fillPath(clip, shell::panelSurface());
    const QImage& picture = playingFrame_.isNull() ? thumbnail_ : playingFrame_;
    if (!picture.isNull()) {
        painter.save();
        painter.setClipPath(clip);
        // Fills the box and lets the clip path cut the overhang: a square still becomes 190 × 190
        // and loses its top and bottom.
        const QSize scaled = picture.size().scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        painter.drawImage(QRect(box.center() - QPoint(scaled.width() / 2, scaled.height() / 2), scaled), picture);
        painter.restore();
    }
    painter.setPen(QPen(QColor(255, 255, 255, qRound(0.12 * 255)), 1));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset puts the 1-pixel line on pixel centres and keeps it inside the box.
    painter.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    // Hovering raises the box's brightness: the same amount is added to each
    // channel, as a brightness control does, rather than veiling it in white.
    const int raise = qRound(hoverBrightness * 255 * hover_->value());
    // At full hover 0.06 × 255 = 15.3 gives 15 per channel; sums above 255 stay at 255.
    if (raise > 0) {
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_Plus);
        painter.fillPath(clip, QColor(raise, raise, raise));
        painter.restore();
    }

    const QFont nameFont = sizedFont(font(), 12);
    painter.setFont(nameFont);
    painter.setPen(shell::primaryText());
    // QRect::bottom() is the last row inside, 106, hence the 1. The name starts at 115 and the
    // duration at 133, ending at the fixed height of 147.
    int y = box.bottom() + 1 + 8;
    const QString name =
        QFontMetrics(nameFont).elidedText(ProjectSaver::displayName(recording_), Qt::ElideMiddle, box.width());
    painter.drawText(QRect(0, y, box.width(), 16), Qt::AlignLeft | Qt::AlignVCenter, name);
    y += 16 + 2;
    QFont mono = sizedFont(QFont(QStringLiteral("monospace")), 11);
    mono.setStyleHint(QFont::Monospace);
    painter.setFont(mono);
    painter.setPen(shell::secondaryText());
    painter.drawText(QRect(0, y, box.width(), 14), Qt::AlignLeft | Qt::AlignVCenter,
                     duration_ ? timeString(*duration_) : QStringLiteral(" "));
}

void RecentClipCard::enterEvent(QEnterEvent*)
{
    hovering_ = true;
    hover_->setTarget(1);
    startHoverPlayback();
}

void RecentClipCard::leaveEvent(QEvent*)
{
    hovering_ = false;
    hover_->setTarget(0);
    stopHoverPlayback();
    update();
}

void RecentClipCard::mouseReleaseEvent(QMouseEvent* event)
{
    // The release also comes here when the pointer was dragged off after the press; the position
    // check lets the user back out that way.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onOpen_)
        onOpen_();
}

} // namespace ostrel

#include "moc_RecentClipCard.cpp"
