#pragma once

#include "Support/Theme.h"

#include <QWidget>

namespace vellora {

// A text of the bubble's cards: wraps at word or character boundaries over
// as many lines as allowed, the last one cut with an ellipsis, and takes the
// height its lines need at the width it is given.
class BubbleText : public QWidget {
    Q_OBJECT
public:
    // maxLines 0 wraps without limit; 1 keeps the text on one line.
    BubbleText(const QString &text, QFont font, DynamicColor color, int maxLines = 0, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    // Lines then break only at the separator, before it, so a short phrase
    // ("默认提醒") never leaves one character alone on the next line; a
    // phrase wider than a whole line still breaks inside.
    void keepPhrasesWhole(const QString &separator);
    // The lines as drawn at the present width.
    QStringList lines() const;
    void setStyle(QFont font, DynamicColor color);
    QFont textFont() const { return m_font; }
    DynamicColor textColor() const { return m_color; }
    int maxLines() const { return m_maxLines; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void shape();

    QString m_text;
    QString m_separator;
    QString m_shaped; // m_text as laid out and drawn
    QFont m_font;
    DynamicColor m_color;
    int m_maxLines;
};

} // namespace vellora
