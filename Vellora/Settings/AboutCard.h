#pragma once

#include "Settings/SettingsCard.h"
#include "Support/TimerSource.h"

#include <QImage>

#include <memory>
#include <optional>

namespace vellora {

class AppButton;

// The last card of the settings: the product, its version and how to reach
// its makers.
class AboutCard : public SettingsCard {
    Q_OBJECT

public:
    static constexpr double copiedSeconds = 1.5;
    static constexpr int contactCodeWidth = 340;

    // timers defaults to real ones. The first form shows the feedback address
    // the build carries; without one the card has no e-mail row.
    explicit AboutCard(std::unique_ptr<TimerSource> timers = nullptr, QWidget *parent = nullptr);
    AboutCard(const QString &email, std::unique_ptr<TimerSource> timers, QWidget *parent = nullptr);
    ~AboutCard() override;

    // The version the build carries, or "1.0.5" when it carries none.
    static QString version();
    static QString versionFrom(const QString &built);
    static QString developer();
    static QString feedbackEmail();
    // The contact code of the build, read once; none without one.
    static const std::optional<QImage> &contactCode();

    // Puts the address on the clipboard and says so on the button for a
    // moment.
    void copyEmail();
    bool copied() const { return m_copied; }
    // Both null when the card has no e-mail row.
    AppButton *copyButton() const { return m_copyButton; }
    AppButton *composeButton() const { return m_composeButton; }

private:
    void setCopied(bool copied);

    std::unique_ptr<TimerSource> m_timers;
    QString m_email;
    bool m_copied = false;
    AppButton *m_copyButton = nullptr;
    AppButton *m_composeButton = nullptr;
};

} // namespace vellora
