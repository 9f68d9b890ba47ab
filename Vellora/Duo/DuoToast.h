#pragma once

#include <QString>
#include <QWidget>

namespace vellora {

// The short result message over the free-notes editor area: a capsule with
// a tick or a warning sign. The page places it and decides when it goes.
class DuoToast : public QWidget {
    Q_OBJECT

public:
    explicit DuoToast(QWidget *parent = nullptr);

    bool ok() const { return m_ok; }
    const QString &text() const { return m_text; }
    void setMessage(bool ok, const QString &text);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_ok = true;
    QString m_text;
};

} // namespace vellora
