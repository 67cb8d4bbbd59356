#pragma once
// A borderless single-line field whose text starts exactly at its left edge
// (QLineEdit keeps a built-in 2 px margin; a negative text margin takes it
// back), with no frame, background or focus ring, so that a field placed
// where a label was drawn shows its text in the same place.

#include <QLineEdit>

namespace ostrel {

class NoInsetTextField : public QLineEdit {
    Q_OBJECT
public:
    explicit NoInsetTextField(QWidget* parent = nullptr);

    void setTextColor(const QColor& color);
};

} // namespace ostrel
