#pragma once

#include "Support/Theme.h"

#include <QVariantAnimation>
#include <QWidget>

namespace vellora {

// The reminder's big countdown figure. Its digits keep one width whatever
// the font, so the figure does not wobble as it counts; when the text
// changes, the characters that changed roll down out of sight while their
// successors drop in from above, as a counter running backwards.
class CountdownFigure : public QWidget {
    Q_OBJECT
public:
    static constexpr int rollMs = 300;

    CountdownFigure(QFont font, DynamicColor color, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    // Rolls to the new text while shown and motion is wanted; otherwise the
    // text changes at once.
    void setText(const QString &text);
    void setColor(DynamicColor color);
    // Whether a roll is under way.
    bool rolling() const { return m_roll.state() == QAbstractAnimation::Running; }
    // Where the text's baseline lies, from the top.
    int baseline() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double advance(QChar c) const;
    double width(const QString &text) const;

    QFont m_font;
    DynamicColor m_color;
    QString m_text;
    QString m_before; // the text rolling away
    double m_progress = 1;
    QVariantAnimation m_roll;
};

} // namespace vellora
