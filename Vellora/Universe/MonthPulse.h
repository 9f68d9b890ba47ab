#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QVariantAnimation>
#include <QWidget>

#include <array>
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
    static constexpr int focusMilliseconds = 300;

    // What one month shows; a change of focus eases from one look to the next.
    struct Month {
        double total = 0;
        double totalAlpha = 0.28;
        // The lit bar keeps its height while it fades in or out.
        double focusHeight = 0;
        double focusOpacity = 0;
        double labelAlpha = 0.38;
        bool operator==(const Month &) const = default;
    };
    struct Look {
        std::array<Month, 12> months{};
        QColor colour = Qt::white;
        bool operator==(const Look &) const = default;
    };

    explicit MonthPulse(QWidget *parent = nullptr);

    // Both lists hold twelve months, January first.
    void set(const QList<int> &all, const std::optional<QList<int>> &focus, const std::optional<QColor> &color);
    const QList<int> &all() const { return m_all; }
    const std::optional<QList<int>> &focus() const { return m_focus; }

    // A month's bar on the year's peak: nothing for no material, never
    // thinner than 4 points otherwise.
    static double barHeight(int value, int peak);
    static int peak(const QList<int> &all);

    static Look look(const QList<int> &all, const std::optional<QList<int>> &focus, const std::optional<QColor> &color);
    // The look a fraction of the way (already eased) from one to another.
    static Look mix(const Look &from, const Look &to, double progress);
    // What is on screen now, mid-change or settled.
    Look shown() const;
    bool changing() const { return m_change.state() == QAbstractAnimation::Running; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void draw(QPainter &painter, const Look &look, double ratio) const;

    QList<int> m_all;
    std::optional<QList<int>> m_focus;
    std::optional<QColor> m_color;
    Look m_from;
    Look m_target;
    QVariantAnimation m_change;
    // The chart is redrawn under every galaxy frame; paint it once per look.
    QImage m_cache;
};

} // namespace vellora
