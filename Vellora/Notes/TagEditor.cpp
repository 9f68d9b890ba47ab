/*
 * Edits a list of tags as chips followed by a small text field. Removing a chip or entering text
 * does not change m_tags directly: the new list goes to the owner through m_onChange, and the
 * chips change only when setTags() is called. Typed text is turned into tags by committed(), which
 * works on its arguments alone.
 */
#include "Notes/TagEditor.h"

#include "Support/Appearance.h"
#include "Support/ContinuousCorners.h"
#include "Support/IconButton.h"
#include "Support/Symbols.h"
#include "text/Text.h"
#include "Support/Theme.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>

#include <cmath>

using namespace Qt::StringLiterals;

namespace vellora {

namespace {

const double xmarkSize = 8;

} // namespace

TagChip::TagChip(const QString &tag, QWidget *parent) : QAbstractButton(parent)
{
    setText(tag);
    setToolTip(u"移除标签"_s);
    setAccessibleName(tag);
    setCursor(Qt::PointingHandCursor);
    setFont(Theme::font(11));
    // Has to follow setText() and setFont(), because sizeHint() measures with both.
    setFixedSize(sizeHint());
    connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

QSize TagChip::sizeHint() const
{
    // Padding, text, a gap of 3, the cross, padding: the positions paintEvent() draws at, so the
    // two must change together.
    const double width = 2 * paddingX + QFontMetricsF(font()).horizontalAdvance(text()) + 3 + symbolSide(xmarkSize);
    return QSize(int(std::ceil(width)), int(chipHeight));
}

void TagChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    painter.fillPath(continuousRoundedRect(bounds, 6), Theme::raised().color());
    painter.setFont(font());
    painter.setPen(Theme::text2().color());
    const double textWidth = QFontMetricsF(font()).horizontalAdvance(text());
    // The extra pixel leaves room for a fractional text width, which might otherwise clip the last
    // letter.
    painter.drawText(QRectF(paddingX, 0, textWidth + 1, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    const double side = symbolSide(xmarkSize);
    Symbols::paint(painter, QRectF(paddingX + textWidth + 3, (bounds.height() - side) / 2, side, side), u"xmark"_s,
                   Theme::text3().color());
}

TagEditor::TagEditor(QStringList tags, std::function<void(const QStringList &)> onChange, QWidget *parent)
    : QWidget(parent), m_tags(std::move(tags)), m_onChange(std::move(onChange)), m_row(new QHBoxLayout(this)),
      m_field(new QLineEdit(this))
{
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(6);
    m_field->setFrame(false);
    m_field->setFont(Theme::font(11));
    m_field->setFixedWidth(72);
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_field->setStyleSheet(u"QLineEdit { background: transparent; }"_s);
    // The platform's palette keeps its dark text on a dark page.
    const auto applyLook = [this] {
        QPalette p = m_field->palette();
        p.setColor(QPalette::Text, Theme::text().color(this));
        p.setColor(QPalette::PlaceholderText, Theme::text3().color(this));
        m_field->setPalette(p);
    };
    applyLook();
    connect(&Appearance::shared(), &Appearance::changed, this, applyLook);
    connect(m_field, &QLineEdit::returnPressed, this, &TagEditor::commit);
    // A comma in any of the three forms commits at once, as Return does, so a pasted "a，b" becomes
    // two tags without a further key.
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (text.contains(u'，') || text.contains(u',') || text.contains(u'、'))
            commit();
    });
    rebuild();
}

void TagEditor::setTags(const QStringList &tags)
{
    // An unchanged list keeps the present chips.
    if (tags == m_tags)
        return;
    m_tags = tags;
    rebuild();
}

QList<TagChip *> TagEditor::chips() const
{
    return findChildren<TagChip *>(Qt::FindDirectChildrenOnly);
}

void TagEditor::rebuild()
{
    // The field is taken out and added again so that it comes after the new chips. It is the same
    // widget throughout, so a draft in it survives.
    m_row->removeWidget(m_field);
    for (TagChip *chip : chips()) {
        m_row->removeWidget(chip);
        // Not deleted at once: a click on a chip can lead through m_onChange and setTags() back to
        // here while that chip is still sending its signal.
        chip->deleteLater();
    }
    for (const QString &tag : std::as_const(m_tags)) {
        auto *chip = new TagChip(tag, this);
        // Starts from m_tags as it is at the click, and removes the tag by its text and not by
        // position.
        connect(chip, &QAbstractButton::clicked, this, [this, tag] {
            QStringList rest = m_tags;
            rest.removeAll(tag);
            if (m_onChange)
                m_onChange(rest);
        });
        m_row->addWidget(chip);
    }
    m_field->setPlaceholderText(m_tags.isEmpty() ? u"+ 添加标签"_s : u"+ 标签"_s);
    m_row->addWidget(m_field);
    m_row->addStretch(1);
}

// Returns the old tags followed by the new ones, or nothing if the draft adds none. With the tag
// "周会" and the draft "预算， 周会、预算", the pieces are "预算", "周会" and "预算" after trimming; the second is
// already a tag and the third repeats the first, so the result is "周会", "预算".
std::optional<QStringList> TagEditor::committed(const QStringList &tags, const QString &draft)
{
    QString text = draft;
    text.replace(u'，', u',').replace(u'、', u',');
    QStringList added;
    for (const QString &piece : text.split(u',')) {
        const QString tag = halvero::Text::trimmingWhitespace(piece);
        // Two equal pieces of one entry make one tag: two identical chips
        // could not be told apart.
        if (!tag.isEmpty() && !tags.contains(tag) && !added.contains(tag))
            added << tag;
    }
    if (added.isEmpty())
        return std::nullopt;
    return tags + added;
}

void TagEditor::commit()
{
    // Read before the field is cleared. The field is emptied even when nothing is new, so a
    // repeated tag or a lone comma does not stay behind.
    const auto next = committed(m_tags, m_field->text());
    {
        // Clearing would otherwise send textChanged into the handler that may have called this
        // method.
        const QSignalBlocker blocker(m_field);
        m_field->clear();
    }
    // Comes last, since the owner may answer with setTags() and so rebuild the row; by then the
    // draft is already gone.
    if (next && m_onChange)
        m_onChange(*next);
}

} // namespace vellora
