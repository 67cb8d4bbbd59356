#pragma once
// The chosen background image as a 96-point-high thumbnail, with a round
// remove button in its top trailing corner (removeRequested()). The file is
// read again whenever the card is shown; a file that no longer reads leaves
// a plain placeholder. Main thread only.

#include <QImage>
#include <QWidget>

class QAbstractButton;

namespace ostrel {

class BackgroundImageCard : public QWidget {
    Q_OBJECT
public:
    explicit BackgroundImageCard(const QString& path, QWidget* parent = nullptr);

    void setPath(const QString& path);
    QString path() const { return path_; }
    bool hasThumbnail() const { return !thumbnail_.isNull(); }
    QAbstractButton* removeButton() const { return remove_; }

signals:
    void removeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString path_;
    QImage thumbnail_;
    QAbstractButton* remove_;
};

} // namespace ostrel
