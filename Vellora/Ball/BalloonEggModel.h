#pragma once

#include "geometry/BalloonEgg.h"
#include "geometry/BallColor.h"

#include <QObject>
#include <QPointF>
#include <QSizeF>

#include <functional>

namespace vellora {

using halvero::BallColor;
using halvero::BalloonEgg;

// The balloon's observable state, shared by its controller and the overlay
// and effect views. Points are overlay points, origin top-left, y down;
// times are seconds on the controller's clock.
class BalloonEggModel : public QObject {
    Q_OBJECT
public:
    enum class Phase { idle, inflating, burst };

    explicit BalloonEggModel(double createdAt = 0, QObject *parent = nullptr);

    Phase phase() const { return m_phase; }
    void setPhase(Phase phase);
    double progress() const { return m_progress; }
    void setProgress(double progress);
    int puff() const { return m_puff; }
    void addPuff();
    QPointF center() const { return m_center; }
    void setCenter(QPointF center);
    double burstAt() const { return m_burstAt; }
    void setBurstAt(double at);
    const QList<BalloonEgg::Piece> &pieces() const { return m_pieces; }
    void setPieces(QList<BalloonEgg::Piece> pieces);
    const QList<BalloonEgg::Zombie> &zombies() const { return m_zombies; }
    void setZombies(QList<BalloonEgg::Zombie> zombies);
    BalloonEgg::Effect effect() const { return m_effect; }
    void setEffect(BalloonEgg::Effect effect);

    BallColor color = BallColor::ink();
    // Called by the overlay when a press on the balloon begins (true) and ends.
    std::function<void(bool)> onHold;

    // The balloon's circle in an overlay of this size: it drifts in a straight
    // line from where the ball stood to the overlay's centre between progress
    // 0.35 and 1. Shake and puff are left out.
    QPointF balloonCenter(QSizeF overlay) const;
    double balloonDiameter(QSizeF overlay, double base = 56) const;

signals:
    void phaseChanged();
    void progressChanged();
    void puffChanged();
    void centerChanged();
    void burstAtChanged();
    void piecesChanged();
    void zombiesChanged();
    void effectChanged();

private:
    Phase m_phase = Phase::idle;
    double m_progress = 0;
    int m_puff = 0;
    QPointF m_center;
    double m_burstAt;
    QList<BalloonEgg::Piece> m_pieces;
    QList<BalloonEgg::Zombie> m_zombies;
    BalloonEgg::Effect m_effect = BalloonEgg::Effect::confetti;
};

} // namespace vellora
