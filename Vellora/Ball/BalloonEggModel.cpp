/*
 * Keeps the balloon's state and signals its changes, and places the balloon's circle in an overlay
 * of a given size. Phase, progress, centre and effect stay silent when set to the value they
 * already hold; puffs, burst times and particle lists signal on every call, even for equal values.
 */
#include "BalloonEggModel.h"

#include <algorithm>
#include <cmath>

namespace vellora {

BalloonEggModel::BalloonEggModel(double createdAt, QObject *parent)
    : QObject(parent)
    , m_burstAt(createdAt)
{
}

void BalloonEggModel::setPhase(Phase phase)
{
    if (m_phase == phase)
        return;
    // Stored before the signal goes out, so a directly connected slot that reads the model sees
    // the new phase.
    m_phase = phase;
    emit phaseChanged();
}

void BalloonEggModel::setProgress(double progress)
{
    if (m_progress == progress)
        return;
    m_progress = progress;
    emit progressChanged();
}

void BalloonEggModel::addPuff()
{
    ++m_puff;
    emit puffChanged();
}

void BalloonEggModel::setCenter(QPointF center)
{
    if (m_center == center)
        return;
    m_center = center;
    emit centerChanged();
}

void BalloonEggModel::setBurstAt(double at)
{
    m_burstAt = at;
    emit burstAtChanged();
}

void BalloonEggModel::setPieces(QList<BalloonEgg::Piece> pieces)
{
    m_pieces = std::move(pieces);
    emit piecesChanged();
}

void BalloonEggModel::setZombies(QList<BalloonEgg::Zombie> zombies)
{
    m_zombies = std::move(zombies);
    emit zombiesChanged();
}

void BalloonEggModel::setEffect(BalloonEgg::Effect effect)
{
    if (m_effect == effect)
        return;
    m_effect = effect;
    emit effectChanged();
}

QPointF BalloonEggModel::balloonCenter(QSizeF overlay) const
{
    // Up to progress 0.35 k is 0; at 0.675 it is 0.325 / 0.65 = 0.5, halfway to the overlay's
    // centre.
    const double k = std::clamp((m_progress - 0.35) / 0.65, 0.0, 1.0);
    return {m_center.x() + (overlay.width() / 2 - m_center.x()) * k,
            m_center.y() + (overlay.height() / 2 - m_center.y()) * k};
}

double BalloonEggModel::balloonDiameter(QSizeF overlay, double base) const
{
    return BalloonEgg::diameter(m_progress, base, std::hypot(overlay.width(), overlay.height()));
}

} // namespace vellora
