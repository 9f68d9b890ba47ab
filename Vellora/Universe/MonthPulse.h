#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QWidget>

#include <optional>

namespace vellora {

// Twelve thin bars of the year's material per month, with the active
// keyword's share lit in its colour.
class MonthPulse : public QWidget {
    Q_OBJECT

public:
    static constexpr double track = 26;
    static constexpr double barWidth = 5;
    static constexpr double maxWidth = 420;

    explicit MonthPulse(QWidget *parent = nullptr);

    // Both lists hold twelve months, January first.
    void set(const QList<int> &all, const std::optional<QList<int>> &focus, const std::optional<QColor> &color);
    const QList<int> &all() const { return m_all; }
    const std::optional<QList<int>> &focus() const { return m_focus; }

    // A month's bar on the year's peak: nothing for no material, never
    // thinner than 4 points otherwise.
    static double barHeight(int value, int peak);
    static int peak(const QList<int> &all);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<int> m_all;
    std::optional<QList<int>> m_focus;
    std::optional<QColor> m_color;
    // The chart is redrawn under every galaxy frame; paint it once per input.
    QImage m_cache;
};

} // namespace vellora
