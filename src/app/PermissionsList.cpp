/*
 * Shows one row per permission and keeps it in step with the model. Showing the list starts a
 * probe, the watch for changes and the poll timer; hiding it stops the watch and the timer. A
 * finished probe arrives as the model's changed() and calls probed(), where rebuild() swaps the
 * trailing control of the rows whose status moved. A click on Grant goes through grant(), which
 * notes the probe count so that probed() can tell the answer to the click from an older result.
 */
#include "app/PermissionsList.h"

#include "app/ShellButtons.h"
#include "app/ShellColors.h"
#include "platform/desktop/DesktopSettings.h"
#include "uikit/QuestionBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace ostrel {
namespace {

using Kind = PermissionsModel::Kind;
using Status = PermissionsModel::Status;

struct RowText {
    Kind kind;
    const char* title;
    const char* blurb;
};

// The order must be that of Kind: rebuild() appends to trailing_ in this order but looks controls
// up by the number of the kind, so Camera, which is 1, has to be the second row.
constexpr RowText rowTexts[] = {
    {Kind::Screen, "Screen Recording", "Required to record your screen. May need an app restart after granting."},
    {Kind::Camera, "Camera", "For the optional webcam overlay."},
    {Kind::Microphone, "Microphone", "For the optional voice track."},
    {Kind::Accessibility, "Accessibility", "Optional \u2014 lets Ostrel show the keys you press."},
};

// A small drawn glyph per permission in a rounded square.
class PermissionGlyph : public QWidget {
public:
    PermissionGlyph(Kind kind, QWidget* parent)
        : QWidget(parent)
        , kind_(kind)
    {
        setFixedSize(28, 28);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(shell::controlFill());
        p.drawRoundedRect(rect(), 7, 7);
        p.setBrush(shell::secondaryText());
        // The origin moves to the middle of the 28 pixel square, so the shapes below are given as
        // offsets from the centre.
        p.translate(14, 14);
        switch (kind_) {
        case Kind::Screen:
            p.setPen(QPen(shell::secondaryText(), 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(-7, -5, 14, 10), 2, 2);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xFF4D4F));
            p.drawEllipse(QPointF(0, 0), 2.5, 2.5);
            break;
        case Kind::Camera: {
            p.drawRoundedRect(QRectF(-7, -4, 10, 8), 2, 2);
            QPainterPath lens;
            lens.moveTo(4, 0);
            lens.lineTo(8, -3.5);
            lens.lineTo(8, 3.5);
            lens.closeSubpath();
            p.drawPath(lens);
            break;
        }
        case Kind::Microphone:
            p.drawRoundedRect(QRectF(-2.5, -7, 5, 9), 2.5, 2.5);
            p.setPen(QPen(shell::secondaryText(), 1.3));
            p.setBrush(Qt::NoBrush);
            // Angles are in sixteenths of a degree, counter-clockwise from three o'clock: starting
            // at 180 and spanning 180 draws the lower half, a cradle under the microphone. Its
            // lowest point is y = -3 + 8 = 5, where the stand begins.
            p.drawArc(QRectF(-5, -3, 10, 8), 180 * 16, 180 * 16);
            p.drawLine(QPointF(0, 5), QPointF(0, 7));
            break;
        case Kind::Accessibility:
            p.setPen(QPen(shell::secondaryText(), 1.3));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(-7.5, -4.5, 15, 9), 2, 2);
            p.setPen(Qt::NoPen);
            p.setBrush(shell::secondaryText());
            // Four keys, at x = -5, -2, 1 and 4, with the wider bar of the space key below them.
            for (int x = -5; x <= 4; x += 3)
                p.drawRect(QRectF(x, -2.5, 1.6, 1.6));
            p.drawRect(QRectF(-3, 1, 6, 1.6));
            break;
        }
    }

private:
    Kind kind_;
};

// The check mark of a granted row.
class GrantedMark : public QWidget {
public:
    explicit GrantedMark(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(18, 18);
        setObjectName("grantedMark");
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(shell::accent());
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(5.5, 9.5), QPointF(8, 12), QPointF(12.5, 6.5)}));
    }
};

} // namespace

PermissionsList::PermissionsList(PermissionsModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
{
    setObjectName("permissionsList");
    rows_ = new QVBoxLayout(this);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(8);
    connect(&model_, &PermissionsModel::changed, this, &PermissionsList::probed);
    poll_ = new QTimer(this);
    poll_->setInterval(pollMs);
    // The default coarse timer may be off by five percent, which is 50 ms at this interval.
    poll_->setTimerType(Qt::PreciseTimer);
    connect(poll_, &QTimer::timeout, &model_, &PermissionsModel::refresh);
    // The rows are there before any result: a model that probes in the background still says
    // NotDetermined for all four, so each row starts with Grant.
    rebuild();
}

void PermissionsList::openSettings(Kind kind, QWidget* parent)
{
    // Screen capture and key display depend on the X session, which no
    // settings page changes.
    const bool opened = (kind == Kind::Camera && DesktopSettings::open(DesktopSettings::Page::Camera))
        || (kind == Kind::Microphone && DesktopSettings::open(DesktopSettings::Page::Sound));
    // The screen and accessibility kinds get here with false without asking the desktop, so they
    // go straight to the advice.
    if (opened)
        return;
    QuestionBox box(parent, PermissionsModel::settingsAdvice(kind), {}, {}, QMessageBox::Information);
    box.addAnswer(QStringLiteral("OK"), QuestionBox::Answer::Default);
    box.ask();
}

QAbstractButton* PermissionsList::actionButton(Kind kind) const
{
    // A granted row holds a GrantedMark, which is no button, so the cast gives null; value() also
    // gives null for an index that is not in the list.
    return qobject_cast<QAbstractButton*>(trailing_.value(static_cast<int>(kind)));
}

void PermissionsList::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Asked for before the watch, because a background model has one worker thread: the probe need
    // not wait behind the connection to the audio server that the watch makes.
    model_.refresh();
    model_.watchChanges(true);
    poll_->start();
}

void PermissionsList::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    poll_->stop();
    model_.watchChanges(false);
}

void PermissionsList::grant(Kind kind)
{
    granting_ = kind;
    // The count must be taken before the request, since a model on the calling thread probes and
    // emits changed() inside request(). If 4 probes have started by the click, the result of
    // number 4 is passed over when it arrives, and number 5 is the answer.
    grantedAfter_ = model_.probesStarted();
    model_.request(kind);
}

void PermissionsList::probed()
{
    rebuild();
    // Only a probe that started after the click answers it.
    if (model_.probeShown() <= grantedAfter_)
        return;
    // Taken out before the box opens, so that a result reported while the box is up finds no
    // pending grant and opens no second one. Without a pending grant the value is empty and equals
    // no kind.
    const std::optional<Kind> granted = std::exchange(granting_, std::nullopt);
    // A camera that is not there cannot be granted: say so rather than
    // leave the button as it was.
    if (granted == Kind::Camera && model_.camera() == Status::NotDetermined) {
        QuestionBox box(window(), QStringLiteral("No camera was found"),
                        QStringLiteral("Connect a camera, then press Grant again."), {}, QMessageBox::Information);
        box.addAnswer(QStringLiteral("OK"), QuestionBox::Answer::Default);
        box.ask();
    }
}

void PermissionsList::rebuild()
{
    // Rows only change when a status changes; keep them otherwise so a
    // button under the pointer is not replaced every second.
    const bool first = trailing_.isEmpty();
    for (const RowText& text : rowTexts) {
        const int index = static_cast<int>(text.kind);
        const Status status = model_.status(text.kind);
        if (!first) {
            QWidget* old = trailing_.at(index);
            // The control itself records which status the row shows: a mark for Granted, otherwise
            // the button's text. The two texts must match those given to the buttons below, or the
            // row would get a new button at each probe. GrantedMark has no Q_OBJECT, so it takes
            // dynamic_cast rather than qobject_cast.
            const bool same = (status == Status::Granted && dynamic_cast<GrantedMark*>(old))
                || (status != Status::Granted && qobject_cast<QPushButton*>(old)
                    && static_cast<QPushButton*>(old)->text()
                        == (status == Status::Denied ? QStringLiteral("Open Settings") : QStringLiteral("Grant")));
            if (same)
                continue;
        }
        // A later pass finds the row through its old control, which is a child of the row, so just
        // the control is replaced and the glyph and labels stay.
        QWidget* row = first ? new QWidget(this) : trailing_.at(index)->parentWidget();
        QHBoxLayout* layout = first ? new QHBoxLayout(row) : static_cast<QHBoxLayout*>(row->layout());
        if (first) {
            row->setObjectName("permissionRow");
            row->setAttribute(Qt::WA_StyledBackground);
            row->setStyleSheet(QStringLiteral("#permissionRow { background: %1; border-radius: 10px; }")
                                   .arg(shell::css(shell::panelSurface())));
            layout->setContentsMargins(10, 10, 10, 10);
            layout->setSpacing(12);
            layout->addWidget(new PermissionGlyph(text.kind, row));
            auto* texts = new QVBoxLayout;
            texts->setSpacing(1);
            auto* title = new QLabel(QString::fromUtf8(text.title), row);
            title->setStyleSheet(QStringLiteral("color: %1; font-weight: 500;").arg(shell::css(shell::primaryText())));
            auto* blurb = new QLabel(QString::fromUtf8(text.blurb), row);
            blurb->setWordWrap(true);
            blurb->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(shell::css(shell::secondaryText())));
            texts->addWidget(title);
            texts->addWidget(blurb);
            layout->addLayout(texts, 1);
            layout->addSpacing(12);
            rows_->addWidget(row);
            // Holds the place until the control is stored at the end of this pass; the list grows
            // by one with each new row, which makes trailing_[index] valid.
            trailing_.append(nullptr);
        } else {
            // The old control may be the button whose click got us here.
            trailing_.at(index)->hide();
            // A hidden widget takes no room in a layout, so the new control can go in while this
            // one waits for the event loop to delete it.
            trailing_.at(index)->deleteLater();
        }
        QWidget* control = nullptr;
        if (status == Status::Granted) {
            control = new GrantedMark(row);
        } else if (status == Status::NotDetermined) {
            QPushButton* grantButton = shell::secondaryButton(QStringLiteral("Grant"), row);
            // The kind is copied because the text reference ends with this pass of the loop, long
            // before a click.
            connect(grantButton, &QPushButton::clicked, this, [this, kind = text.kind] { grant(kind); });
            control = grantButton;
        } else {
            QPushButton* open = shell::secondaryButton(QStringLiteral("Open Settings"), row);
            connect(open, &QPushButton::clicked, this, [this, kind = text.kind] { openSettings(kind, window()); });
            control = open;
        }
        layout->addWidget(control);
        trailing_[index] = control;
    }
}

} // namespace ostrel

#include "moc_PermissionsList.cpp"
