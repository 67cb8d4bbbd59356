#pragma once
// The pieces of the inspector's shared look that every group and item
// editor uses: the 1-point divider, the wrapped explanatory note, the small
// caption above a control, and the inert state of rows that depend on a
// switch or on recorded data. Main thread only.

#include "uikit/FFieldJoin.h"

#include <QWidget>

#include <optional>

class QLabel;

namespace ostrel {

class FScrubField;

// A 1-point line in the divider colour, horizontal or vertical, repainted in
// the appearance in force.
class PanelDivider : public QWidget {
    Q_OBJECT
public:
    explicit PanelDivider(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Explanatory text in the label font and the secondary colour, wrapped onto
// as many lines as it needs.
QLabel* makePanelNote(const QString& text, QWidget* parent = nullptr);

// Inert rows are disabled and drawn at opacity 0.4 as one layer; their
// stored values are never touched by this.
void setPanelRowInert(QWidget* row, bool inert);

// A label of `text` above `control`, 8 points apart (the rows of the
// animation and zoom editors).
QWidget* makeCaptionedRow(const QString& caption, QWidget* control, QWidget* parent = nullptr);

// A scrub field with 0 decimals and no sign, as every group uses them.
FScrubField* makeScrubField(const QString& label, double lower, double upper, double scale, const QString& suffix,
                            QWidget* parent, FFieldJoin join = FFieldJoin::None, const QString& icon = {},
                            std::optional<double> typedMax = std::nullopt, QWidget* accessory = nullptr);

// Two controls side by side, top-aligned, `spacing` apart, sharing the width.
QWidget* makeFieldPair(QWidget* first, QWidget* second, int spacing, QWidget* parent);

} // namespace ostrel
