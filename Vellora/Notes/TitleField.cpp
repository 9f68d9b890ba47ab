/*
 * Keeps an editable text field as tall as its wrapped text, up to a fixed number of lines, and
 * passes edits to a callback. Text changes and resizes both lead to fit(), which takes its height
 * from sizeHint(), which in turn counts lines through shownLines(). While setText() runs,
 * m_setting is true, so the field still resizes but the callback stays quiet.
 */
#include "Notes/TitleField.h"

#include "Support/Appearance.h"
#include "Support/Theme.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>

#include <cmath>

using namespace Qt::StringLiterals;

namespace vellora {

TitleField::TitleField(const QString &text, std::function<void(const QString &)> onChange, QWidget *parent)
    : QPlainTextEdit(parent), m_onChange(std::move(onChange))
{
    setFrameShape(QFrame::NoFrame);
    setPlaceholderText(u"纪要标题"_s);
    setFont(Theme::font(24, QFont::Bold));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setTabChangesFocus(true);
    document()->setDocumentMargin(0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Set before textChanged is connected, so the initial text is not reported as an edit; the
    // fit() at the end sizes the field for it.
    setPlainText(text);
    applyLook();
    connect(&Appearance::shared(), &Appearance::changed, this, &TitleField::applyLook);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        fit();
        if (!m_setting && m_onChange)
            m_onChange(toPlainText());
    });
    fit();
}

void TitleField::applyLook()
{
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Text, Theme::text().color());
    p.setColor(QPalette::PlaceholderText, Theme::text3().color());
    setPalette(p);
    viewport()->setAutoFillBackground(false);
}

void TitleField::setText(const QString &text)
{
    if (text == toPlainText())
        return;
    m_setting = true;
    const int caret = textCursor().position();
    setPlainText(text);
    QTextCursor cursor = textCursor();
    // A caret at 10 moves to 4 when the new text has 4 characters.
    cursor.setPosition(std::min<int>(caret, int(text.size())));
    setTextCursor(cursor);
    m_setting = false;
}

int TitleField::shownLines() const
{
    int lines = 0;
    // Counts wrapped lines, not paragraphs; a block reporting no lines still counts as one.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.lineCount());
    return std::clamp(lines, 1, maxLines);
}

QSize TitleField::sizeHint() const
{
    const double line = QFontMetricsF(font()).lineSpacing();
    return QSize(200, int(std::ceil(shownLines() * line + 2 * frameWidth() + 4)));
}

void TitleField::fit()
{
    const int h = sizeHint().height();
    // setFixedHeight() can bring control back here through resizeEvent(); the comparison ends that
    // cycle once the height matches.
    if (h != height()) {
        setFixedHeight(h);
        updateGeometry();
    }
}

void TitleField::resizeEvent(QResizeEvent *event)
{
    // A new width rewraps the text, so the lines are counted after the base class has handled it.
    QPlainTextEdit::resizeEvent(event);
    fit();
}

void TitleField::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TitleField::insertFromMimeData(const QMimeData *source)
{
    // A title is one paragraph: pasted line breaks become spaces.
    if (source->hasText()) {
        QString text = source->text();
        // The pair is replaced first, so "a\r\nb" gets one space, not two.
        text.replace(u"\r\n"_s, u" "_s).replace(u'\n', u' ').replace(u'\r', u' ');
        insertPlainText(text);
        return;
    }
    QPlainTextEdit::insertFromMimeData(source);
}

} // namespace vellora
