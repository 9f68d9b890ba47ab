#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace vellora {

// The sections of the settings panel, in the order of its navigation column
// and of its page.
enum class SettingsSection { general, ball, model, meetings, voice, remote, permissions, about };

// Each section's top edge relative to the visible top of the page; sections
// scrolled past it have negative tops.
using SectionTops = QMap<SettingsSection, double>;

namespace SettingsSections {

inline const QList<SettingsSection> allCases = {
    SettingsSection::general, SettingsSection::ball,        SettingsSection::model, SettingsSection::meetings,
    SettingsSection::voice,   SettingsSection::remote,      SettingsSection::permissions, SettingsSection::about,
};

// A section is "being read" once its top has come up to this line.
inline constexpr double readingLine = 120;

QString rawValue(SettingsSection section);
std::optional<SettingsSection> fromRawValue(const QString &raw);
QString title(SettingsSection section);
QString icon(SettingsSection section);

// The section in view: the last one, in page order, whose top has reached
// the reading line; general when none has.
SettingsSection inView(const SectionTops &tops);
// The section a remote step leads to, clamped to the first and the last.
SettingsSection step(SettingsSection from, int by);

} // namespace SettingsSections
} // namespace vellora
