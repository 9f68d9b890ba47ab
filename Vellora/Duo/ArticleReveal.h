#pragma once

#include <QDateTime>
#include <QWidget>

namespace vellora {

// The finished article typing itself out: a plain-text preview of its first
// 360 characters, shown in full 1.8 s after start.
class ArticleReveal : public QWidget {
    Q_OBJECT

public:
    static constexpr int previewLength = 360;
    static constexpr double duration = 1.8;

    explicit ArticleReveal(QWidget *parent = nullptr);

    void setArticle(const QString &title, const QString &text);
    void setStart(const QDateTime &start);
    // The frame's time in seconds since 2001-01-01 UTC.
    void setTime(double now);
    // Shows everything at once, as under reduced motion.
    void setComplete(bool complete);
    double progress() const;

    // The article's Markdown as reading text: no marks, fences or rules, ticks
    // as boxes, at most one blank line between paragraphs.
    static QString readable(const QString &markdown);
    // What the card shows at progress p, cut by user-perceived characters.
    static QString shown(const QString &markdown, double p);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
    QString m_preview;
    double m_startSeconds = 0;
    double m_now = 0;
    bool m_complete = false;
};

} // namespace vellora
