// What the editor tab draws, and when: a paused tab with nothing changing
// draws nothing (the preview, the timeline, the canvas layer), yet every
// change a user makes (a seek, an edit, the window's size, the in-place edit
// of an annotation) and every animation (playing, the outro hold) reaches
// the picture, which then is exactly what a fresh redraw gives. The tab is
// opened the way the app opens it and driven with mouse events.

#include "EditorViewFixture.h"

#include "canvas/CanvasEditing.h"
#include "canvas/CanvasOverlay.h"
#include "canvas/PlaybackTransport.h"
#include "chrome/EditorToolbar.h"
#include "chrome/ToolbarButton.h"
#include "common/EventLoopWait.h"
#include "platform/media/player/MediaPlayer.h"
#include "preview/GlPreviewView.h"
#include "timeline/TimelineRows.h"
#include "timeline/TimelineToolbar.h"
#include "uikit/FButton.h"

#include <QApplication>
#include <QLineEdit>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QPaintEvent>

#include <cmath>
#include <functional>
#include <set>

namespace ostrel::test {
namespace {

// Counts the paints of the widgets inside one window while it is installed,
// and whether the window was painted whole (an expose or activation from the
// display, which repaints every widget, the preview too).
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget& root) : root_(root) { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    const std::vector<QString>& painted() const { return painted_; }
    bool paintedWhole() const { return paintedWhole_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && (widget == &root_ || root_.isAncestorOf(widget)))
                painted_.push_back(QString::fromLatin1(widget->metaObject()->className()));
            if (widget == &root_ && static_cast<QPaintEvent*>(event)->rect().contains(root_.rect()))
                paintedWhole_ = true;
        }
        return false;
    }

private:
    QWidget& root_;
    std::vector<QString> painted_;
    bool paintedWhole_ = false;
};

class EditorRedrawTest : public EditorViewFixture {
protected:
    // A recording with its metadata beside it: the pointer moves for four
    // seconds and clicks at 1 s, so the picture has a cursor and a ripple.
    Recording recordingWithPointer()
    {
        writePointerMetadata(dir.path() + "/rec.json", {1.0});
        return Recording{movie, std::nullopt};
    }

    // Opened and given the focus, as a user's window has it.
    std::unique_ptr<EditorView> openActive()
    {
        auto view = open(recordingWithPointer());
        view->activateWindow();
        EXPECT_TRUE(waitUntil([&] { return view->isActiveWindow(); }));
        return view;
    }

    static bool nearly(double a, double b, double within = 0.05) { return std::abs(a - b) < within; }

    static void clickRuler(EditorView& view, double seconds)
    {
        QTest::mouseClick(view.timeline()->canvas(), Qt::LeftButton, {},
                          rowPoint(view, TimelineRow::Ruler, seconds, 10));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return nearly(view.mainPlayer()->currentTimeSeconds(), view.transport().current()); },
                test::hangLimitMs()));
    }

    static long long draws(EditorView& view) { return view.preview()->coordinator()->frameCount(); }

    // The preview has drawn and found nothing more to draw. A machine busy
    // with other work may take many seconds over the few pictures a change
    // asks for (software GL shares the processors with everything else).
    static bool settled(EditorView& view)
    {
        GlPreviewView* preview = view.preview();
        return waitUntil([&] {
            return preview->coordinator() && preview->coordinator()->frameCount() > 0 && !preview->isWatching();
        });
    }

    // The picture in the preview's framebuffer, as the window shows it.
    static QImage shownPicture(GlPreviewView& preview)
    {
        const QSize size = preview.size() * preview.devicePixelRatio();
        QImage picture(size, QImage::Format_RGBA8888);
        preview.makeCurrent();
        QOpenGLExtraFunctions* gl = preview.context()->extraFunctions();
        gl->glBindFramebuffer(GL_FRAMEBUFFER, preview.defaultFramebufferObject());
        gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
        gl->glReadPixels(0, 0, size.width(), size.height(), GL_RGBA, GL_UNSIGNED_BYTE, picture.bits());
        preview.doneCurrent();
        return picture.mirrored();
    }

    // Nothing in the window is painted and the preview composes nothing for
    // a stretch of `ms`. A stretch in which the display repainted the window
    // whole (an expose) is looked at again: that is not the tab's doing.
    static void expectAtRest(EditorView& view, int ms)
    {
        for (int stretch = 0; stretch < 3; ++stretch) {
            const long long composed = draws(view);
            PaintCounter paints(view);
            runEventsFor(ms);
            if (paints.paintedWhole())
                continue;
            EXPECT_EQ(draws(view), composed);
            EXPECT_TRUE(paints.painted().empty()) << paints.painted().size() << " paints, the first of a "
                                                  << paints.painted().front().toStdString();
            return;
        }
        ADD_FAILURE() << "the window was painted whole in every stretch";
    }

    // What a redraw made now shows, against what is on screen.
    static void expectShowsWhatARedrawWould(EditorView& view)
    {
        ASSERT_TRUE(settled(view));
        GlPreviewView& preview = *view.preview();
        const QImage shown = shownPicture(preview);
        const QImage fresh = preview.grabFramebuffer().convertToFormat(QImage::Format_RGBA8888);
        ASSERT_EQ(shown.size(), fresh.size());
        int differing = 0;
        for (int y = 0; y < shown.height(); ++y) {
            const auto* a = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
            const auto* b = reinterpret_cast<const QRgb*>(fresh.constScanLine(y));
            for (int x = 0; x < shown.width(); ++x)
                differing += (a[x] | 0xFF000000u) != (b[x] | 0xFF000000u);
        }
        EXPECT_EQ(differing, 0) << "of " << shown.width() * shown.height() << " pixels";
    }
};

// Open and paused on a click's ripple, the tab settles: nothing in it is
// painted again and the preview composes nothing while nothing changes,
// and the picture left on screen is the one a redraw would make.
TEST_F(EditorRedrawTest, AnOpenPausedTabDrawsNothingUntilSomethingChanges)
{
    auto view = openActive();
    if (!view->preview())
        GTEST_SKIP() << "no OpenGL preview on this platform";
    clickRuler(*view, 1.1);
    ASSERT_TRUE(settled(*view));
    ASSERT_FALSE(view->mainPlayer()->currentFrame().isNull());
    expectAtRest(*view, 700);
    expectShowsWhatARedrawWould(*view);
}

// Each kind of change is drawn, once it has happened, as a redraw draws it;
// then the preview rests again.
TEST_F(EditorRedrawTest, EveryChangeReachesThePictureAndThenItRests)
{
    auto view = openActive();
    if (!view->preview())
        GTEST_SKIP() << "no OpenGL preview on this platform";
    GlPreviewView& preview = *view->preview();
    ASSERT_TRUE(settled(*view));
    CanvasOverlay& overlay = *view->overlay();
    const auto drawn = [&] { return *preview.coordinator()->drawnInputs(); };

    const std::vector<std::pair<const char*, std::function<void()>>> changes{
        {"seek", [&] {
             clickRuler(*view, 2.5);
             // The player reaches its new time before its picture for that
             // time is decoded; the preview draws the picture when it comes.
             EXPECT_TRUE(waitUntil([&] { return drawn().frame.covers(2.5); })) << drawn().frame.seconds();
             ASSERT_TRUE(settled(*view));
         }},
        {"annotation placed", [&] {
             QTest::mouseClick(view->toolbar()->annotateButton(), Qt::LeftButton);
             QTest::mouseClick(&overlay, Qt::LeftButton, {}, overlay.rect().center());
             ASSERT_EQ(view->model()->annotations().size(), 1u);
             ASSERT_TRUE(settled(*view));
             EXPECT_EQ(drawn().composer->annotations.size(), 1u);
         }},
        {"annotation taken into its in-place edit", [&] {
             // The chip gives way to the text field while its text is edited.
             const auto centre = view->canvas().annotationCenter(view->model()->annotations()[0].id,
                                                                  overlay.viewSize());
             ASSERT_TRUE(centre);
             QTest::mouseDClick(&overlay, Qt::LeftButton, {}, centre->toPoint());
             // A real double click ends with its release, which QTest leaves out.
             QTest::mouseRelease(&overlay, Qt::LeftButton, {}, centre->toPoint());
             ASSERT_TRUE(view->state().editingAnnotationID);
             ASSERT_TRUE(settled(*view));
             EXPECT_TRUE(drawn().composer->annotations.empty());
             QTest::keyClick(overlay.textField(), Qt::Key_Escape);
             ASSERT_FALSE(view->state().editingAnnotationID);
             ASSERT_TRUE(settled(*view));
             EXPECT_EQ(drawn().composer->annotations.size(), 1u);
         }},
        {"window resized", [&] {
             view->resize(1000, 700);
             ASSERT_TRUE(waitUntil([&] { return preview.coordinator()->drawnInputs()->targetSize ==
                                                preview.size() * preview.devicePixelRatio(); }));
         }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        const long long before = draws(*view);
        change();
        EXPECT_GT(draws(*view), before);
        expectShowsWhatARedrawWould(*view);
        expectAtRest(*view, 300);
    }
    saveScreenshot(*view, "redraw-after-changes");
}

// Playing draws on at the redraw rate and pausing settles on the paused
// frame; the outro hold, which animates the card while the movie stands
// still at its end, is drawn as it moves and rests on its last state.
TEST_F(EditorRedrawTest, PlayingAndHoldsKeepDrawingUntilTheyEnd)
{
    auto view = openActive();
    if (!view->preview())
        GTEST_SKIP() << "no OpenGL preview on this platform";
    GlPreviewView& preview = *view->preview();
    FButton* play = view->timeline()->toolbar()->playButton();
    clickRuler(*view, 0.5);
    ASSERT_TRUE(settled(*view));

    QTest::mouseClick(play, Qt::LeftButton);
    ASSERT_TRUE(view->transport().isPlaying());
    // A loaded machine may draw few pictures a second; what matters is that
    // each drawn picture is of a later time, until the movie ends or three
    // times have been drawn.
    std::set<double> times;
    ASSERT_TRUE(waitUntil([&] {
        times.insert(preview.coordinator()->drawnInputs()->t);
        return times.size() >= 3 || !view->transport().isPlaying();
    }));
    EXPECT_GE(times.size(), 3u) << "the picture follows the playing movie";
    if (view->transport().isPlaying())
        QTest::mouseClick(play, Qt::LeftButton);
    ASSERT_FALSE(view->transport().isPlaying());
    expectShowsWhatARedrawWould(*view);

    EditorModel& model = *view->model();
    model.setExitHold(true);
    model.setExitAnimation(CardAnimationType::Fade);
    model.setExitDuration(0.6);
    clickRuler(*view, 3.8);
    QTest::mouseClick(play, Qt::LeftButton);
    std::set<double> fades;
    ASSERT_TRUE(waitUntil([&] {
        if (const auto& inputs = preview.coordinator()->drawnInputs(); inputs && inputs->composer)
            if (const std::optional<double> fade = inputs->composer->exitProgressOverride; fade && *fade > 0 && *fade < 1)
                fades.insert(*fade);
        return !view->transport().isPlaying();
    }));
    EXPECT_GE(fades.size(), 1u) << "the fade is drawn as it runs";
    expectShowsWhatARedrawWould(*view);
    EXPECT_EQ(preview.coordinator()->drawnInputs()->composer->exitProgressOverride, std::optional<double>(0.0));
}

} // namespace
} // namespace ostrel::test
