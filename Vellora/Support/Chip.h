#pragma once

#include "Support/Theme.h"

#include <QWidget>

#include <optional>

class QPainter;

namespace vellora {

// A small raised label with an optional symbol; one line, cut with an
// ellipsis when it does not fit.
class Chip : public QWidget {
    Q_OBJECT

public:
    static constexpr double fixedHeight = 22;
    static constexpr double padding = 8;
    static constexpr double spacing = 4;
    static constexpr double cornerRadius = 6;

    Chip(const QString &text, std::optional<QString> icon, DynamicColor tint, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    std::optional<QString> icon() const { return m_icon; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The same look drawn straight into a painter, for views that lay out
    // many chips themselves.
    static QFont chipFont();
    static double widthFor(const QString &text, const std::optional<QString> &icon);
    static void paint(QPainter &painter, const QRectF &rect, const QString &text, const std::optional<QString> &icon,
                      const QColor &tint);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    std::optional<QString> m_icon;
    DynamicColor m_tint;
};

} // namespace vellora
