#pragma once

#include "Assistant/AssistantModel.h"

#include <QImage>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

namespace vellora {

class VoiceInput;

// The whole speech bubble inside its window: the card for the model's
// current content inside the outline whose tail points at the ball, the soft
// shadow, and the transparent margin that holds it. A new bubble token
// brings a new card, which fades in rising from a little lower.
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

    QSize sizeHint() const override { return measure(); }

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
};

} // namespace vellora
