#pragma once
// One labelled number field of the crop sheet's toolbar. Return commits the
// typed number (read in the C locale, finite only) and is taken by the field,
// so it never also confirms the sheet; leaving the field commits nothing.
// Text that is no number is left as typed. Main thread only.

#include <QWidget>

#include <functional>

class QLineEdit;

namespace ostrel {

class CropField : public QWidget {
    Q_OBJECT

public:
    CropField(const QString& label, std::function<void(double)> onCommit, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    QLineEdit* edit() const { return edit_; }
    // What Return does.
    void submit();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* edit_;
    std::function<void(double)> onCommit_;
};

} // namespace ostrel
