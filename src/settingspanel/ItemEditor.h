#pragma once
// The frame every item editor shares: the header row (title, optional info
// dot, a flexible space and the close button with the tip "Close" and the
// hint "Esc"), padded 16 points, a 1-point divider, and a vertically
// scrolling body. Body rows are 12 points apart inside 16 points of padding;
// a hairline runs through the padding to the panel edges. closeRequested()
// is the close button; the editor clears its own selection on it.
// Main thread only.

#include <QAbstractButton>
#include <QWidget>

#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace ostrel {

class ItemEditorCloseButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ItemEditorCloseButton(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {22, 22}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

class ItemEditor : public QWidget {
    Q_OBJECT
public:
    ItemEditor(const QString& title, std::optional<QString> info, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;
    QAbstractButton* closeButton() const { return close_; }

    // A row of the body, padded 16 points left and right; the result is the
    // padded row, which is what to hide.
    QWidget* addRow(QWidget* row);
    // The divider line widened to the panel edges, 2 points of space above;
    // `lines` such lines directly below one another.
    void addHairline(int lines = 1);
    // Rows are shown only while the edited item exists.
    void setBodyVisible(bool visible);
    bool bodyVisible() const;

signals:
    void closeRequested();

private:
    QLabel* title_;
    ItemEditorCloseButton* close_;
    QWidget* body_;
    QVBoxLayout* rows_;
};

} // namespace ostrel
