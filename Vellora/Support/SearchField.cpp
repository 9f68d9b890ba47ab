/*
 * Lays out a line editor and a clear button over a box and glass symbol that the widget paints
 * itself. The editor holds the only copy of the text: reads, writes and the clear button go
 * through it, and its change signal toggles the button and is passed on.
 */
#include "Support/ContinuousCorners.h"
#include "Support/SearchField.h"

#include "Support/Appearance.h"
#include "Support/IconButton.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace vellora {

namespace {
const double glassPointSize = 12;
}

SearchField::SearchField(const QString &prompt, double width, QWidget *parent)
    : QWidget(parent), m_width(qRound(width))
{
    setFixedSize(m_width, int(fixedHeight));

    m_editor = new QLineEdit(this);
    m_editor->setFrame(false);
    m_editor->setPlaceholderText(prompt);
    m_editor->setFont(Theme::body());
    m_editor->setAttribute(Qt::WA_MacShowFocusRect, false);

    const double glass = symbolSide(glassPointSize);
    m_clear = new IconButton(QStringLiteral("xmark.circle.fill"), QString(), Theme::text3(), glass, this);
    // Clicking the button leaves keyboard focus in the editor.
    m_clear->setFocusPolicy(Qt::NoFocus);
    m_clear->setVisible(false);

    auto *row = new QHBoxLayout(this);
    // The left margin reserves room for the painted glass: a side of 14 gives 10 + 14 + 6 = 30.
    row->setContentsMargins(int(padding + glass + spacing), 0, int(padding), 0);
    row->setSpacing(int(spacing));
    row->addWidget(m_editor, 1, Qt::AlignVCenter);
    row->addWidget(m_clear, 0, Qt::AlignVCenter);

    connect(m_editor, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_clear->setVisible(!text.isEmpty());
        emit textChanged(text);
    });
    connect(m_clear, &IconButton::clicked, this, [this] { m_editor->clear(); });
    connect(&Appearance::shared(), &Appearance::changed, this, &SearchField::applyColours);
    applyColours();
}

void SearchField::allowShrinking(int minimum)
{
    // Loosens the fixed width set in the constructor; the height stays fixed. The cap keeps
    // minimum from exceeding maximum: 260 asked of a 200 wide field gives 200.
    setMinimumWidth(std::min(minimum, m_width));
    setMaximumWidth(m_width);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize SearchField::sizeHint() const
{
    return QSize(m_width, int(fixedHeight));
}

QString SearchField::text() const
{
    return m_editor->text();
}

void SearchField::setText(const QString &text)
{
    m_editor->setText(text);
}

void SearchField::applyColours()
{
    QPalette p = m_editor->palette();
    // Lets the box painted in paintEvent() show through the editor.
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Text, Theme::text().color(this));
    p.setColor(QPalette::PlaceholderText, Theme::text3().color(this));
    m_editor->setPalette(p);
    update();
}

void SearchField::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Colours are resolved against this widget, so a new parent calls for resolving them again.
    if (event->type() == QEvent::ParentChange)
        applyColours();
}

void SearchField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = continuousRoundedRect(QRectF(rect()), cornerRadius);
    painter.fillPath(path, Theme::raised().color(this));
    const double glass = symbolSide(glassPointSize);
    Symbols::paint(painter, QRectF(padding, (fixedHeight - glass) / 2, glass, glass), QStringLiteral("magnifyingglass"),
                   Theme::text3().color(this));
}

} // namespace vellora
