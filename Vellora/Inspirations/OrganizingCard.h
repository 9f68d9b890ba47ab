#pragma once

#include <QString>
#include <QWidget>

class QTimer;

namespace vellora {

// The words being organised, shown in place of a card until the idea exists.
class OrganizingCard : public QWidget {
    Q_OBJECT

public:
    explicit OrganizingCard(const QString &raw, QWidget *parent = nullptr);
    void setRaw(const QString &raw);
    QString raw() const { return m_raw; }
    // The raw words as shown: at most two lines at the given width.
    QString shownRaw(double width) const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    bool spinning() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QString m_raw;
    QTimer *m_spinner;
    int m_phase = 0;
};

} // namespace vellora
