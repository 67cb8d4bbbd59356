#pragma once
// The small title above a group of controls: the title in the header font
// and the primary text colour, with no padding or background of its own.

#include <QString>
#include <QWidget>

namespace ostrel {

class SectionHeader : public QWidget {
    Q_OBJECT
public:
    explicit SectionHeader(const QString& title, QWidget* parent = nullptr);

    QString title() const { return title_; }
    void setTitle(const QString& title);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
};

} // namespace ostrel
