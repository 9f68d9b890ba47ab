#pragma once

#include <QWidget>

class QLineEdit;

namespace vellora {

class IconButton;

// A raised search box with a magnifying glass and, while it holds text, a
// clear button. Filtering is the page's business: the field only edits text.
class SearchField : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)

public:
    static constexpr double fixedHeight = 30;
    static constexpr double padding = 10;
    static constexpr double spacing = 6;
    static constexpr double cornerRadius = 8;

    SearchField(const QString &prompt, double width, QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);

    QLineEdit *editor() const { return m_editor; }
    IconButton *clearButton() const { return m_clear; }
    // Its width while the row has room, narrower down to minimum when the
    // row is short, instead of being cut off at the row's end.
    void allowShrinking(int minimum);
    QSize sizeHint() const override;

signals:
    void textChanged(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyColours();

    QLineEdit *m_editor;
    IconButton *m_clear;
    int m_width;
};

} // namespace vellora
