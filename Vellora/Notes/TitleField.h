#pragma once

#include <QPlainTextEdit>

#include <functional>

namespace vellora {

// The title of the minutes page: a borderless field in large bold type that
// wraps and grows downwards from one to three lines. What is typed goes to
// the host exactly as typed; Return ends nothing and inserts nothing.
class TitleField : public QPlainTextEdit {
    Q_OBJECT

public:
    static constexpr int maxLines = 3;

    TitleField(const QString &text, std::function<void(const QString &)> onChange, QWidget *parent = nullptr);

    QString text() const { return toPlainText(); }
    // The host's title; the caret stays where it still fits.
    void setText(const QString &text);
    // How many lines the field shows now (1–3).
    int shownLines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    void fit();
    void applyLook();

    std::function<void(const QString &)> m_onChange;
    bool m_setting = false;
};

} // namespace vellora
