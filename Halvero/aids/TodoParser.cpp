#include "aids/TodoParser.h"

#include "text/RegexCache.h"
#include "text/Text.h"

namespace halvero {

namespace {

const QString connective = QStringLiteral("(另外|还有|然后|再就是|以及|同时|此外)");

// Longer than any title anyone writes; the rest would only crowd the list.
constexpr qsizetype maxTitleLength = 60;

} // namespace

const QString TodoParser::listMarkerPattern =
    QStringLiteral("^\\s*(?:[-*+•·]\\s+(?:\\[[ xX]\\]\\s*)?|\\[[ xX]\\]\\s*|[0-9一二三四五六七八九十]{1,2}(?:[、)）]|[.．](?=\\s))\\s*)");

QStringList TodoParser::split(const QString &text)
{
    // Built once: a pattern made afresh for every piece is found again only
    // by hashing its whole text.
    static const QString connectiveBreak = QStringLiteral("[，,]\\s*(?=") + connective + QStringLiteral("[，,]?)");
    static const QString leadingConnective = QLatin1Char('^') + connective + QStringLiteral("[，,]?\\s*");
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // A list number inside a line starts a new piece; one at the very start
    // needs no break.
    t = Regex::replace(QStringLiteral("(?<=[，,。；;\\s])(?=[0-9一二三四五六七八九](?:[、)）]|[.．]\\s))"), t,
                       QStringLiteral("\n"));
    // The ASCII full stop and the comma stay: they live inside numbers and
    // inside one task.
    t = Regex::replace(QStringLiteral("[；;。！!？?]+"), t, QStringLiteral("\n"));
    t = Regex::replace(connectiveBreak, t, QStringLiteral("\n"));

    QStringList pieces;
    for (const QString &raw : t.split(QLatin1Char('\n'))) {
        QString piece = Text::trimmingWhitespace(raw);
        piece = Regex::replace(leadingConnective, piece, QString());
        piece = Regex::replace(listMarkerPattern, piece, QString());
        if (!piece.isEmpty())
            pieces.append(piece);
    }
    return pieces;
}

QList<TodoDraft> TodoParser::parse(const QString &text, const QDateTime &now) const
{
    QList<TodoDraft> drafts;
    for (const QString &piece : split(text)) {
        if (std::optional<TodoDraft> draft = parseLine(piece, now))
            drafts.append(std::move(*draft));
    }
    return drafts;
}

std::optional<TodoDraft> TodoParser::parseLine(const QString &line, const QDateTime &now) const
{
    const QString trimmed = Regex::replace(listMarkerPattern, Text::trimmingWhitespaceAndNewlines(line), QString());
    if (trimmed.isEmpty())
        return std::nullopt;
    const QString masked = mask(trimmed);
    const auto [due, hasTime] = resolveDue(masked, now);
    QString stripped = stripDates(masked);
    stripped.replace(QChar(hiddenPoint), QStringLiteral("点"));
    stripped.replace(QChar(hiddenDecimal), QLatin1Char('.'));

    const Owner owner = detectOwner(stripped);
    QString title = clean(owner.rest);
    // A rest of one character (图 of 把图发给我) says too little on its own.
    if (Text::graphemeCount(title) <= 1)
        title = clean(stripped);
    if (Text::graphemeCount(title) < 2)
        return std::nullopt;
    return TodoDraft(Text::graphemePrefix(title, maxTitleLength), owner.owner, owner.assignee, due, hasTime,
                     std::nullopt);
}

} // namespace halvero
