#pragma once
// The capture bar's popover menus (cameras, microphones, external devices,
// settings): a dark rounded popup 240 points wide below (or, where the
// screen ends, above) the button that opened it. It holds rows, dividers,
// section titles and, for the settings, controls of its own.
//
// A row is 32 points high with 10 points of padding: an optional glyph in an
// 18-point frame, the label on one line (elided), and a check mark at the
// right edge that always takes its space so that labels stay aligned. A
// selected row marked as a highlight (a device in use) is white on the accent
// colour; a hovered row, or the one the arrow keys reached, is white at 0.07;
// a disabled row is drawn at half opacity and does nothing. Choosing a row
// runs its action and closes the menu unless the row keeps it open (option
// toggles), in which case the check marks are read again at once.
//
// Keyboard: Up/Down walk the enabled rows and the controls that take the
// focus (a control keeps Left/Right for its own choices), Home/End go to
// the first/last, Return/Enter/Space choose, Escape closes. A click outside closes it; a click on the button that opened it
// only closes it (that button's click would open it again).
//
// Main thread only. Deletes itself when it closes.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace ostrel {

class TranslucencyFallback;

class DeviceMenu : public QWidget {
    Q_OBJECT
public:
    static constexpr int menuWidth = 240;
    static constexpr int padding = 12;
    static constexpr int rowHeight = 32;
    static constexpr int rowPadding = 10;
    static constexpr int glyphFrame = 18;
    static constexpr int checkFrame = 12;

    struct Row {
        QString glyph;  // a symbol name; empty leaves no space for one
        QString label;
        bool selected = false;
        bool highlight = false;
        bool enabled = true;
        bool keepsOpen = false;
        std::function<void()> action;
        // Read again after a row that keeps the menu open was chosen.
        std::function<bool()> selectedNow;
    };

    explicit DeviceMenu(QWidget* parent);

    int addRow(Row row);
    void addDivider();
    void addSectionLabel(const QString& title);
    // A control of the menu's own, full width inside the padding; one that
    // takes the focus is reached with the arrow keys like a row.
    void addWidget(QWidget* widget);
    // The title of a section, as addSectionLabel lays it out, for a caller
    // that stacks it with a control of its own.
    static QLabel* sectionLabel(const QString& title, QWidget* parent);

    // Opens next to anchor, centred on it, clear of `keepClear` (global
    // coordinates; a control beside the anchor that the menu must not cover).
    void popup(QWidget* anchor, const QRect& keepClear = QRect());

    int rowCount() const { return int(rows_.size()); }
    const Row& row(int index) const;
    // In the menu's coordinates.
    QRect rowRect(int index) const;
    // The row under the pointer or reached by the keyboard; -1 for none.
    int currentRow() const { return current_; }
    void choose(int index);

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class DeviceMenuRowView;
    void setCurrent(int index);
    void moveCurrent(int step, bool toEnd);
    QRegion outline() const;

    QVBoxLayout* layout_;
    TranslucencyFallback* translucency_;
    std::vector<Row> rows_;
    std::vector<QWidget*> rowViews_;
    // The rows and the controls that take the focus, top to bottom: a row's
    // index, or -1 - i for the i-th control.
    std::vector<int> stops_;
    std::vector<QWidget*> controls_;
    int current_ = -1;
    QPointer<QWidget> anchor_;
    bool closedOnce_ = false;
};

} // namespace ostrel
