#pragma once
// Keeps a window with clear or translucent parts looking right whether or not
// a compositing manager runs, switching while the window is shown as one
// comes or goes (CompositorWatch). The window always gets an alpha visual
// (its native window is never made again for a change). While a compositing
// manager runs the whole window shows, its clear parts showing what lies
// beneath; without one the server would show them black, so the window is
// cut to its visible outline (the X shape extension, through QWidget's mask)
// and its owner paints opaque fills inside (composited() says which).
//
// Main thread only. Owned by (a child of) the window.

#include <QObject>
#include <QRegion>

#include <functional>

class QWidget;

namespace ostrel {

class TranslucencyFallback : public QObject {
    Q_OBJECT
public:
    // shape: the outline that stays visible without a compositing manager,
    // in the window's coordinates; an empty region leaves the window whole.
    TranslucencyFallback(QWidget* window, std::function<QRegion()> shape);

    bool composited() const { return composited_; }
    // Cuts the window to its outline again (after its content changed).
    void reshape();

signals:
    // After the window was cut or made whole again, before it repaints.
    void compositedChanged(bool composited);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setComposited(bool composited);

    QWidget* window_;
    std::function<QRegion()> shape_;
    bool composited_ = true;
};

} // namespace ostrel
