/*
 * Keeps the texts and symbols of the settings sections in one table and answers which section is
 * being read or comes next. The lookups by section index the table directly, while the lookup by
 * stored name searches it. The two navigation functions work on the order of allCases and hold no
 * state, so the view passes in the measured positions or the section it starts from.
 */
#include "Settings/SettingsSection.h"

#include "remote/RemoteNav.h"

#include <algorithm>

namespace vellora::SettingsSections {

namespace {

struct Row {
    SettingsSection section;
    const char16_t *raw;
    const char16_t *title;
    const char16_t *icon;
};

// The rows must stay in the order of the enum, because row() uses the enum value as an index. A
// new section needs its row at the same position here and an entry in allCases.
constexpr Row rows[] = {
    {SettingsSection::general, u"general", u"通用", u"slider.horizontal.3"},
    {SettingsSection::ball, u"ball", u"小球", u"face.smiling"},
    {SettingsSection::model, u"model", u"大模型", u"cloud"},
    {SettingsSection::meetings, u"meetings", u"会议", u"calendar"},
    {SettingsSection::voice, u"voice", u"语音", u"waveform"},
    {SettingsSection::remote, u"remote", u"遥控器", u"appletvremote.gen4.fill"},
    {SettingsSection::permissions, u"permissions", u"权限", u"lock"},
    {SettingsSection::about, u"about", u"关于", u"info.circle"},
};

const Row &row(SettingsSection section)
{
    // ball has the value 1 and so reads rows[1]. No range check is made; the value has to be one
    // of the enum's.
    return rows[int(section)];
}

} // namespace

QString rawValue(SettingsSection section)
{
    return QString::fromUtf16(row(section).raw);
}

std::optional<SettingsSection> fromRawValue(const QString &raw)
{
    // The comparison is exact, including case; an unknown name gives no section rather than a
    // default.
    for (const Row &candidate : rows)
        if (raw == QString::fromUtf16(candidate.raw))
            return candidate.section;
    return std::nullopt;
}

QString title(SettingsSection section)
{
    return QString::fromUtf16(row(section).title);
}

QString icon(SettingsSection section)
{
    return QString::fromUtf16(row(section).icon);
}

SettingsSection inView(const SectionTops &tops)
{
    SettingsSection found = SettingsSection::general;
    // Later matches replace earlier ones. With tops of -600, -80, 110 and 500 for the first four
    // sections, the third is found, as 110 is within 120 and 500 is not. Sections missing from the
    // map are skipped.
    for (SettingsSection section : allCases) {
        const auto it = tops.constFind(section);
        if (it != tops.cend() && *it <= readingLine)
            found = section;
    }
    return found;
}

SettingsSection step(SettingsSection from, int by)
{
    const int count = int(allCases.size());
    const auto next = halvero::RemoteNav::moveFocus(count, int(allCases.indexOf(from)), by);
    // With no index to move to, the starting section is returned, which the caller can read as no
    // move.
    return next ? allCases.at(*next) : from;
}

} // namespace vellora::SettingsSections
