/*
 * Paints a two-segment mode switch and reports the mode chosen on it. A click, or the action
 * handed to remoteFocus, ends in the constructor's choose, which first brings m_editing and both
 * buttons into line through setEditing and then calls m_onChange. The two buttons are checkable
 * but share no button group, so after construction it is setEditing that keeps exactly one of them
 * checked.
 */
#include "Notes/ModeSwitch.h"

#include "Support/ContinuousCorners.h"
#include "Support/IconButton.h"
#include "Support/RemoteFocus.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace vellora {

namespace {

class Segment : public QAbstractButton {
public:
    Segment(const QString &title, const QString &icon, QWidget *parent)
        : QAbstractButton(parent), m_icon(icon)
    {
        setText(title);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }

    QSize sizeHint() const override
    {
        // Measured in Medium even while unselected, when the text is painted in Normal, so the
        // switch keeps its width as the selection moves. The terms mirror paintEvent: 12 in, the
        // symbol, 4 of gap, the text, 12 out. A sum of 61.3 becomes 62, as cutting it to 61 could
        // clip the text.
        const QFont f = Theme::font(12, QFont::Medium);
        const double w = 12 + symbolSide(12) + 4 + QFontMetricsF(f).horizontalAdvance(text()) + 12;
        return QSize(int(std::ceil(w)), 24);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool on = isChecked();
        const QRectF r = QRectF(rect());
        if (on) {
            // A faint shadow half a point below the selected segment.
            painter.fillPath(continuousRoundedRect(r.translated(0, 0.5), 6), QColor(0, 0, 0, 15));
            painter.fillPath(continuousRoundedRect(r, 6), Theme::surface().color());
        }
        const QColor colour = on ? Theme::text().color() : Theme::text3().color();
        const QFont f = Theme::font(12, on ? QFont::Medium : QFont::Normal);
        const double side = symbolSide(12);
        double x = 12;
        Symbols::paint(painter, QRectF(x, (height() - side) / 2, side, side), m_icon, colour);
        x += side + 4;
        painter.setFont(f);
        painter.setPen(colour);
        painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    QString m_icon;
};

} // namespace

QAbstractButton *ModeSwitch::seg(const QString &title, const QString &icon, bool on, std::function<void()> action,
                                 QWidget *parent)
{
    auto *segment = new Segment(title, icon, parent);
    segment->setChecked(on);
    QObject::connect(segment, &QAbstractButton::clicked, segment, [action] { action(); });
    // The title picks the focus name: exactly 编辑 gives note.edit, other titles give note.read, so
    // the constructor's wording and this test must change together.
    remoteFocus(segment, title == u"编辑" ? u"note.edit"_s : u"note.read"_s, 6, action);
    return segment;
}

ModeSwitch::ModeSwitch(bool editing, std::function<void(bool)> onChange, QWidget *parent)
    : QWidget(parent), m_editing(editing), m_onChange(std::move(onChange))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    const auto choose = [this](bool edit) {
        // Clicking the segment already selected unchecks it before clicked arrives; setEditing
        // checks it again. m_onChange still runs then, with the mode unchanged.
        setEditing(edit);
        if (m_onChange)
            m_onChange(edit);
    };
    m_read = seg(u"阅读"_s, u"book"_s, !editing, [choose] { choose(false); }, this);
    m_edit = seg(u"编辑"_s, u"pencil"_s, editing, [choose] { choose(true); }, this);
    row->addWidget(m_read);
    row->addWidget(m_edit);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ModeSwitch::setEditing(bool editing)
{
    m_editing = editing;
    // setChecked emits toggled but not clicked, so choose is not entered again.
    m_read->setChecked(!editing);
    m_edit->setChecked(editing);
}

void ModeSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousRoundedRect(QRectF(rect()), 8), Theme::raised().color());
}

} // namespace vellora
