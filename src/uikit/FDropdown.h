#pragma once
// A full-width button showing the current choice (with an optional leading
// glyph) and a chevron; a click opens a popup list of the choices in
// sections separated by thin rules, with a checkmark and an accent fill on
// the current one and a hover highlight. Choosing a row writes the
// selection, emits selectionChanged() and closes the list; a click outside
// closes it too. A disabled dropdown is drawn at 40 % opacity and does not
// open. Given a focus policy it is used from the keyboard: Up and Down step
// through the choices, Space opens the list, where Up and Down move the
// highlight, Return or Space choose and Escape closes; a ring shows the
// focus once the keyboard has moved it. Main thread only.

#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

namespace ostrel {

class FDropdownPopup;

class FDropdown : public QWidget {
    Q_OBJECT
public:
    using Section = std::vector<std::pair<QVariant, QString>>;
    // Draws the small picture of a value into `rect`; `selected` is true for
    // the row drawn on the accent fill.
    using GlyphPainter = std::function<void(QPainter&, const QRectF& rect, const QVariant& value, bool selected)>;

    static constexpr int popupWidth = 196;

    FDropdown(std::vector<Section> sections, QVariant selection, GlyphPainter glyph = {},
              QSizeF glyphSize = QSizeF(16, 13), QWidget* parent = nullptr);
    ~FDropdown() override;

    QVariant selection() const { return selection_; }
    void setSelection(const QVariant& selection);
    const std::vector<Section>& sections() const { return sections_; }
    bool hasGlyph() const { return bool(glyph_); }
    // The label of the first choice equal to the selection; empty if none.
    QString currentLabel() const;
    static QString labelFor(const std::vector<Section>& sections, const QVariant& selection);

    bool isOpen() const { return popup_ != nullptr; }
    FDropdownPopup* popup() const { return popup_; }
    void open();
    void close();

    QSize sizeHint() const override;

signals:
    void selectionChanged(const QVariant& selection);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class FDropdownPopup;
    friend class FDropdownRow;
    void choose(const QVariant& value);
    // The choice `steps` away from `from` in list order, held at the ends.
    QVariant stepped(const QVariant& from, int steps) const;

    std::vector<Section> sections_;
    QVariant selection_;
    GlyphPainter glyph_;
    QSizeF glyphSize_;
    QPointer<FDropdownPopup> popup_;
    // The row under the pointer; kept across openings like the popover's.
    QVariant hovered_;
};

// The open list. A popup window of its own: it closes on a click outside.
class FDropdownPopup : public QWidget {
    Q_OBJECT
public:
    explicit FDropdownPopup(FDropdown* dropdown);
    QWidget* rowFor(const QVariant& value, int occurrence = 0) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    FDropdown* dropdown_;
    std::vector<std::pair<QVariant, QWidget*>> rows_;
    std::vector<int> separatorYs_;
};

} // namespace ostrel
