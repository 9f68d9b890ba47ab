#pragma once

#include <QFont>
#include <QHash>
#include <QTextLayout>

#include <memory>

class QPainter;

namespace vellora {

// One line of text shaped once, then measured and drawn from that one
// shaping, placed in a box exactly as QPainter::drawText places it. Month
// pages draw a few hundred short texts on their first paint; measuring,
// eliding and drawing each through QPainter shaped it two or three times.
class ShapedLine {
public:
    ShapedLine(const QString &text, const QFont &font, Qt::LayoutDirection direction);
    ShapedLine(const ShapedLine &) = delete;
    ShapedLine &operator=(const ShapedLine &) = delete;

    // What QPainter would lay out differently: line breaks, tabs and
    // length variants.
    static bool plain(const QString &text);

    double width() const { return m_line.naturalTextWidth(); }
    void draw(QPainter &painter, const QRectF &box, Qt::Alignment alignment) const;

private:
    QTextLayout m_layout;
    QTextLine m_line;
};

// The lines a month page draws again and again, each shaped once per page:
// the chips' times (a busy month starts most meetings at a few hours), a
// recurring meeting's title, "还有 N 个", the neighbouring months' days.
class ShapedLines {
public:
    const ShapedLine &line(const QString &text, const QFont &font, Qt::LayoutDirection direction);

    int size() const { return int(m_lines.size()); }

private:
    struct Key {
        QString text;
        QFont font;
        Qt::LayoutDirection direction;
        bool operator==(const Key &) const = default;
    };
    friend size_t qHash(const Key &key, size_t seed) noexcept
    {
        return qHashMulti(seed, key.text, key.font, int(key.direction));
    }

    QHash<Key, std::shared_ptr<const ShapedLine>> m_lines;
};

} // namespace vellora
