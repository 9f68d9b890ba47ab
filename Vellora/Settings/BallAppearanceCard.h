#pragma once

#include "Ball/FaceView.h"
#include "Settings/SettingsCard.h"
#include "Support/SettingsStore.h"

#include <QDateTime>
#include <QList>
#include <QTimer>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QVariantAnimation;

namespace vellora {

class AppButton;
class MiniBall;
class SmallSwitch;

// The ball section's card: the ball colour from eight swatches or a free
// pick, a preview cycling through the ball's faces, the four ball
// behaviours, and a button that has the ball fidget now.
class BallAppearanceCard : public SettingsCard {
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;
    static constexpr int faceSeconds1000 = 1600; // each face shows 1.6 s

    explicit BallAppearanceCard(SettingsStore &settings, Clock clock = {}, QWidget *parent = nullptr);

    // The face the preview shows at a moment: the 1.6-second steps since
    // 1 January 2001 UTC, through none, joy, wink, surprised, curious, dizzy.
    static std::optional<FidgetExpression> previewFace(const QDateTime &at);
    // A picked colour as a ball colour; a colour that cannot be read gives
    // the default ink.
    static BallColor ballColor(const QColor &colour);

    // Reads the clock and shows its face.
    void tick();
    // What the colour picker does with the colour chosen.
    void pickCustom(const QColor &colour);

    MiniBall *preview() const { return m_preview; }
    const QList<QAbstractButton *> &swatchButtons() const { return m_swatches; }
    // How strongly a swatch's selection ring is drawn now, 0…1, and its fade.
    double ring(int swatch) const;
    QVariantAnimation &ringFade(int swatch) const;
    QLabel *hexLabel() const { return m_hex; }
    AppButton *tryButton() const { return m_try; }
    SmallSwitch *fidgetSwitch() const { return m_fidgets; }

private:
    QWidget *swatches();
    void refresh();

    SettingsStore &m_settings;
    Clock m_clock;
    QTimer m_faces;
    MiniBall *m_preview = nullptr;
    QList<QAbstractButton *> m_swatches;
    QLabel *m_hex = nullptr;
    AppButton *m_try = nullptr;
    SmallSwitch *m_fidgets = nullptr;
    // Set while a swatch click changes the colour: only that change fades
    // the rings, a colour from elsewhere switches them at once.
    bool m_animateRings = false;
};

} // namespace vellora
