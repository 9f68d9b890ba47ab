/*
 * Gives a themed label its caption font, colour and left inset.
 */
#include "Support/SectionLabel.h"

namespace vellora {

SectionLabel::SectionLabel(const QString &text, QWidget *parent)
    : ThemedLabel(text, Theme::caption(), Theme::text3(), parent)
{
    setContentsMargins(2, 0, 0, 0);
}

} // namespace vellora
