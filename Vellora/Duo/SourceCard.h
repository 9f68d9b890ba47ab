#pragma once

#include "ArticleComposer.h"

#include <QWidget>

namespace vellora {

// One of the user's records picked as a reference: its kind's icon, title
// and kind on a small card.
class SourceCard : public QWidget {
    Q_OBJECT

public:
    static constexpr double cardWidth = 170;

    explicit SourceCard(const halvero::ArticleComposer::Pick &pick, QWidget *parent = nullptr);

    static QString symbol(const QString &kind);
    static double cardHeight();
    // Draws the card centred on centre.
    static void paint(QPainter &painter, const QPointF &centre, const halvero::ArticleComposer::Pick &pick);
    // The same card as a picture kept per record and colours, for views that
    // draw it on every frame.
    static void paintCached(QPainter &painter, const QPointF &centre, const halvero::ArticleComposer::Pick &pick);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Room around the card for its shadow.
    static constexpr double spriteMargin = 20;

    halvero::ArticleComposer::Pick m_pick;
};

} // namespace vellora
