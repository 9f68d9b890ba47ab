#pragma once

#include "aids/ArticleComposer.h"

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
    // The same card centred in a picture of pictureSize() with room for its
    // shadow, kept per record and colours, for views that draw it on every
    // frame: they keep the picture and ask again only when a colour changes.
    static QImage picture(const halvero::ArticleComposer::Pick &pick, double ratio);
    static QSizeF pictureSize();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Room around the card for its shadow.
    static constexpr double spriteMargin = 20;

    halvero::ArticleComposer::Pick m_pick;
};

} // namespace vellora
