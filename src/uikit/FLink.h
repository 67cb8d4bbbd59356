#pragma once
// A text button styled as a link: the title in the given font and the
// primary text colour, underlined except while the pointer is over it, with
// the pointing-hand cursor. clicked() runs the action. Main thread only.

#include <QAbstractButton>

namespace ostrel {

class FHover;

class FLink : public QAbstractButton {
    Q_OBJECT
public:
    FLink(const QString& title, const QFont& font, QWidget* parent = nullptr);

    bool underlined() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FHover* hover_;
};

} // namespace ostrel
