#pragma once

#include "Assistant/AssistantModel.h"

#include <QWidget>

#include <optional>

namespace vellora {

// The meetings of a day or a range: a header with the total count, one line
// per listed meeting (time, calendar dot, title), how many more there are,
// and the chips.
class AgendaView : public QWidget {
    Q_OBJECT
public:
    explicit AgendaView(const AgendaBubble &info, QWidget *parent = nullptr);

    // "8 个": the listed meetings and those left out.
    static QString countText(const AgendaBubble &info);
    // "还有 3 个", or nothing when every meeting is listed.
    static std::optional<QString> moreText(int more);
};

// Digits and letters of equal width, for times and counts.
QFont monospaced(double size);

} // namespace vellora
