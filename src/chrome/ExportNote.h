#pragma once
// A note of the export sheet: a symbol and a text that wraps onto further
// lines, both in the secondary text colour. Main thread only.

#include <QWidget>

class QLabel;

namespace ostrel {

class ExportNote : public QWidget {
    Q_OBJECT

public:
    explicit ExportNote(QWidget* parent = nullptr);
    void setNote(const QString& symbol, const QString& text);
    QString symbol() const { return symbol_; }
    QString text() const;

private:
    QLabel* icon_;
    QLabel* text_;
    QString symbol_;
};

} // namespace ostrel
