#pragma once
// The dashed target of the Background section while no image is set: a
// click asks for a file (picked()), a dropped local image file is offered
// through imageDropped() with its path. Only the first dropped file counts;
// files whose extension is not an image's are ignored. The border turns
// accent-coloured while a drag with files hovers. Main thread only.

#include <QWidget>

namespace ostrel {

class FHover;

class BackgroundDropZone : public QWidget {
    Q_OBJECT
public:
    explicit BackgroundDropZone(QWidget* parent = nullptr);

    bool targeted() const { return targeted_; }

signals:
    void picked();
    void imageDropped(const QString& path);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool targeted_ = false;
    FHover* hover_;
};

} // namespace ostrel
