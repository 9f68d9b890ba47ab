#pragma once

#include <QWidget>

namespace vellora {

// A status as a small dot and a caption: green and readable when ok, grey
// and quiet otherwise. No background of its own.
class StatusPill : public QWidget {
    Q_OBJECT

public:
    static constexpr double dot = 6;
    static constexpr double spacing = 6;

    StatusPill(const QString &text, bool ok, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    bool ok() const { return m_ok; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    bool m_ok;
};

} // namespace vellora
