#pragma once

#include "Assistant/AssistantModel.h"

#include <QImage>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

namespace vellora {

class VoiceInput;

// The whole speech bubble inside its window: the card for the model's
// current content inside the outline whose tail points at the ball, the soft
// shadow, and the transparent margin that holds it. A new bubble token
// brings a new card, which fades in rising from a little lower while a
// picture of the bubble it replaces fades out where it stood.
class BubbleRoot : public QWidget {
    Q_OBJECT
public:
    static constexpr int cardWidth = 296;
    static constexpr int margin = 16;
    static constexpr int tail = 8;
    static constexpr double radius = 16;
    static constexpr int placeholderHeight = 40;

    BubbleRoot(AssistantModel *model, VoiceInput *voice, std::function<void(QSize)> onSize = {},
               QWidget *parent = nullptr);

    // The size the bubble wants, margin included.
    QSize measure() const;
    // The card now shown (null while the placeholder stands in).
    QWidget *card() const { return m_card; }
    // Rebuilds the card from the model at once (the model's change signal
    // does the same on the next turn of the event loop).
    void rebuild();
    // Finishes running animations so that a snapshot shows the final state.
    void settle();

    // While one card gives way to another: where the picture of the old
    // bubble lies, in screen coordinates, so that the window keeps room for
    // it until it has faded; empty otherwise.
    QRect leavingArea() const;
    // Where the bubble's own area begins inside this widget, which is larger
    // than the bubble while a leaving picture needs room beside it.
    void setBubbleOrigin(QPoint origin);
    QPoint bubbleOrigin() const { return m_origin; }
    // Whether a new card waits for its window to have room for it before its
    // fade begins.
    bool changeWaiting() const { return m_changeWaiting; }

    QSize sizeHint() const override { return measure(); }

    // The bubble's body and tail where they are drawn, without the shadow.
    QPainterPath outline() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    QWidget *makeCard(const BubbleContent &content);
    void placeCard();
    void reportSize();
    // Pictures the bubble as it stands, without what was typed into it.
    void takeLeavingPicture();
    void startChange();
    void finishChange();
    const QImage &shadow(const QSize &size);

    QPointer<AssistantModel> m_model;
    QPointer<VoiceInput> m_voice;
    std::function<void(QSize)> m_onSize;
    QWidget *m_card = nullptr;
    // The card of a cleared bubble while it fades out.
    QPointer<QWidget> m_leaving;
    QVariantAnimation m_leaveAnimation;
    QUuid m_cardToken;
    QSize m_reported;
    double m_tailY = 40;
    QVariantAnimation m_tailAnimation;
    QVariantAnimation m_cardAnimation;
    double m_cardRise = 0;
    QImage m_shadow;
    QString m_shadowKey;
    QPoint m_origin;
    // The replaced bubble as it was last seen, and where on screen.
    QPixmap m_leavingPicture;
    QPoint m_leavingAt;
    double m_leavingOpacity = 1;
    bool m_changeWaiting = false;
};

} // namespace vellora
