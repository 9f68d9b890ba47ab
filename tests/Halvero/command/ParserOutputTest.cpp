/*
 * Compares what the meeting and to-do parsers read from recorded sentences with the text stored
 * beside them. readFixture loads the records, outputs runs one input through each parser entry
 * point, and the describe overloads turn the results into lines that are compared as plain text. A
 * fixed time and zone keep relative dates such as tomorrow repeatable. The wording and order of
 * these lines are part of the fixture format, so changing a describe function makes stored records
 * differ even when the parsers behave as before.
 */
#include <QTest>
#include <QTimeZone>

#include "command/Calendar.h"
#include "command/DateResolver.h"
#include "command/LocalIntentParser.h"
#include "aids/TodoParser.h"

#include <ctime>

using namespace halvero;
using namespace Qt::StringLiterals;

// Everything the meeting and to-do grammars read from a fixed corpus, as
// they read it when the corpus was recorded: the everyday sentences, the
// sentences of the grammar tests and a thousand generated ones. Work on how
// the grammars run must leave every line of it as it is.
//
// The fixture holds one record per input: an "in" line, then the outputs.
// PARSER_OUTPUT_RECORD=1 rewrites the outputs from the inputs it holds.

namespace {

// Must stand before now, which uses it: objects at namespace scope in one source file are
// initialised in the order of their definitions.
const QTimeZone shanghai("Asia/Shanghai");
// Wednesday 4 March 2026, 10:00.
const QDateTime now(QDate(2026, 3, 4), QTime(10, 0), shanghai);

// Control characters, surrogates, private-use and invisible characters are
// written as \uXXXX so that every record stays on one readable line.
QString escaped(const QString &text)
{
    QString out;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // The backslash introduces every escape, so a literal one has to be doubled or reading it
        // back would take it for the start of an escape.
        if (u == u'\\') {
            out += u"\\\\"_s;
        } else if (u == u'"') {
            out += u"\\\""_s;
        } else if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || c.isSurrogate() || (u >= 0xE000 && u <= 0xF8FF)
                   || u == 0x2028 || u == 0x2029 || u == 0x2063 || u == 0xFEFF || u >= 0xFFF0) {
            out += u"\\u"_s + QString::number(u, 16).rightJustified(4, u'0');
        } else {
            out += c;
        }
    }
    // A blank at the end of a line would not survive an editor.
    if (out.endsWith(u' '))
        out = out.chopped(1) + u"\\u0020"_s;
    return out;
}

// Reverses escaped. A backslash at the very end has nothing to escape and is kept as it is.
QString unescaped(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != u'\\' || i + 1 >= text.size()) {
            out += text.at(i);
            continue;
        }
        const QChar next = text.at(++i);
        // Here i stands on the u, so its digits lie at i + 1 to i + 4 and the last of them must
        // still be inside the text. With fewer characters left, the u is taken literally.
        if (next == u'u' && i + 4 < text.size()) {
            out += QChar(char16_t(text.mid(i + 1, 4).toUShort(nullptr, 16)));
            // Skips the digits; the loop's own increment then moves past the last one.
            i += 4;
        } else {
            // Covers the doubled backslash and the escaped quote: the character after the
            // backslash stands for itself.
            out += next;
        }
    }
    return out;
}

// Keeps absent and empty text apart: a missing value prints as a bare dash, an empty string as a
// pair of quotes.
QString quoted(const std::optional<QString> &text)
{
    return text ? u"\""_s + escaped(*text) + u"\""_s : u"-"_s;
}

// The first letter tells the kind of day: one day ahead prints as r1, weekday 5 with week offset 1
// as w5+1 and without an offset as w5, and day 1 of month 5 without a year as a?-5-1.
QString describe(const DaySpec &day)
{
    if (const auto *r = std::get_if<DaySpec::Relative>(&day.value))
        return u"r"_s + QString::number(r->days);
    if (const auto *w = std::get_if<DaySpec::Weekday>(&day.value))
        return u"w"_s + QString::number(w->weekday) + (w->weekOffset ? u"+"_s + QString::number(*w->weekOffset) : QString());
    // Reached once the other two kinds are ruled out. std::get throws on any other alternative, so
    // a new kind of day needs its own branch above.
    const auto &a = std::get<DaySpec::Absolute>(day.value);
    return u"a"_s + (a.year ? QString::number(*a.year) : u"?"_s) + u"-"_s
           + (a.month ? QString::number(*a.month) : u"?"_s) + u"-"_s + QString::number(a.day);
}

// Pads the minute but not the hour, and marks an inferred period with a tilde: 9:05 with the
// period inferred prints as 9:05~.
QString describe(const TimeSpec &time)
{
    return QString::number(time.hour) + u":"_s + QString::number(time.minute).rightJustified(2, u'0')
           + (time.periodInferred ? u"~"_s : QString());
}

QString describe(const AlarmSpec &alarm)
{
    if (alarm.isNone())
        return u"none"_s;
    // Tests whether minutes are present, not whether they are non-zero, so an alarm at 0 minutes
    // prints as 0.
    if (const auto minutes = alarm.minutes())
        return QString::number(*minutes);
    return u"unspecified"_s;
}

// Only the fields that are present, each as name=value.
struct Fields {
    // Filled in call order, which therefore fixes the order of the fields in the recorded line.
    QStringList parts;
    // Skips an absent value altogether and otherwise hands the contained value to show, so callers
    // need no presence checks of their own.
    template <typename T, typename F> void add(const char *name, const std::optional<T> &value, F show)
    {
        if (value)
            parts << QString::fromLatin1(name) + u"="_s + show(*value);
    }
    void text(const char *name, const std::optional<QString> &value)
    {
        if (value)
            parts << QString::fromLatin1(name) + u"="_s + quoted(value);
    }
    void number(const char *name, const std::optional<int> &value)
    {
        add(name, value, [](int n) { return QString::number(n); });
    }
    QString joined() const { return u"{"_s + parts.join(u' ') + u"}"_s; }
};

// A bare describe cannot be passed to Fields::add, because the compiler could not tell which
// overload is meant. These wrappers pick one by their parameter type.
const auto showDay = [](const DaySpec &d) { return describe(d); };
const auto showTime = [](const TimeSpec &t) { return describe(t); };

QString describe(const MeetingDraft &draft)
{
    Fields f;
    f.text("title", draft.title);
    f.add("day", draft.day, showDay);
    f.add("time", draft.time, showTime);
    f.add("end", draft.endTime, showTime);
    f.number("duration", draft.durationMinutes);
    // The alarm is no optional but has its own unspecified state, so it goes round add and is left
    // out by hand. An explicit none is still printed.
    if (!draft.alarm.isUnspecified())
        f.parts << u"alarm="_s + describe(draft.alarm);
    f.text("calendar", draft.calendarHint);
    f.text("location", draft.location);
    f.text("notes", draft.notes);
    return f.joined();
}

QString describe(const MeetingRef &ref)
{
    Fields f;
    f.text("title", ref.title);
    f.add("day", ref.day, showDay);
    f.add("time", ref.time, showTime);
    f.add("period", ref.period, [](DayPeriod p) { return rawValue(p); });
    // A flag has no value to show, so it appears as a bare word when set and not at all otherwise.
    if (ref.isLast)
        f.parts << u"last"_s;
    return f.joined();
}

QString describe(const MeetingChange &change)
{
    Fields f;
    f.text("title", change.title);
    f.add("day", change.day, showDay);
    f.add("time", change.time, showTime);
    f.add("end", change.endTime, showTime);
    f.number("duration", change.durationMinutes);
    f.number("shift", change.shiftMinutes);
    f.number("delta", change.durationDelta);
    f.text("location", change.location);
    if (!change.alarm.isUnspecified())
        f.parts << u"alarm="_s + describe(change.alarm);
    return f.joined();
}

// Converts to the fixed zone before formatting, so the text does not depend on the zone the value
// carries.
QString instant(const QDateTime &t)
{
    return t.isValid() ? t.toTimeZone(shanghai).toString(u"yyyy-MM-dd HH:mm"_s) : u"invalid"_s;
}

QString describe(const QueryRange &range)
{
    if (const auto *d = std::get_if<QueryRange::Day>(&range.value))
        return u"day "_s + describe(d->day);
    if (std::holds_alternative<QueryRange::ThisWeek>(range.value))
        return u"thisWeek"_s;
    if (std::holds_alternative<QueryRange::NextWeek>(range.value))
        return u"nextWeek"_s;
    // Also catches any alternative not tested above, so a new kind of range would print as
    // upcoming until it gets its own branch.
    return u"upcoming"_s;
}

// Where the draft lands in the calendar, as the assistant resolves it.
QString resolved(const MeetingDraft &draft, const DateResolver &resolver)
{
    // A time is enough to compute a start, since the day is handed over even when absent. With a
    // day alone just that day is resolved, and with neither the result is a dash, whatever end
    // time or duration the draft has.
    if (draft.time) {
        const QDateTime start = resolver.resolveStart(draft.day, *draft.time, now);
        const QDateTime end = resolver.resolveEnd(start, draft.endTime, draft.durationMinutes, 60);
        return instant(start) + u" – "_s + instant(end);
    }
    if (draft.day)
        return instant(resolver.resolveDay(*draft.day, now));
    return u"-"_s;
}

QString describe(const CommandIntent &intent, const DateResolver &resolver)
{
    if (const auto *c = intent.as<CommandIntent::CreateMeeting>())
        return u"create "_s + describe(c->draft) + u" at "_s + resolved(c->draft, resolver);
    if (const auto *q = intent.as<CommandIntent::QueryMeetings>()) {
        // Records the range both as parsed and as resolved, so a shift in either step shows up in
        // the line.
        const auto [from, to] = resolver.resolveRange(q->range, now);
        return u"query "_s + describe(q->range) + u" from "_s + instant(from) + u" to "_s + instant(to);
    }
    if (const auto *m = intent.as<CommandIntent::ModifyMeeting>())
        return u"modify "_s + describe(m->ref) + u" "_s + describe(m->change);
    if (const auto *x = intent.as<CommandIntent::CancelMeeting>())
        return u"cancel "_s + describe(x->ref);
    return u"unknown"_s;
}

QString describe(const TodoDraft &draft)
{
    // The last word is printed even without a due date, so a to-do with no date and no time ends
    // in "- day".
    return quoted(draft.title) + u" "_s + rawValue(draft.owner) + u" "_s + quoted(draft.assignee) + u" "_s
           + (draft.due ? instant(*draft.due) : u"-"_s) + (draft.dueHasTime ? u" time"_s : u" day"_s);
}

// Calendar names of the user, one of them cut from the input so that names
// with pattern characters are read too.
QStringList calendarsFor(const QString &input)
{
    // Takes the first three UTF-16 units, or the whole input if it is shorter. One fixed name, 工作,
    // is also the beginning of another, 工作日历, so overlapping names are covered.
    return {u"工作"_s, u"家庭"_s, u"工作日历"_s, u"公司"_s, input.left(3)};
}

// Builds the calendar, resolver and to-do parser afresh for each input, so no record can depend on
// the ones before it. Each line opens with the name of the step that gave it.
QStringList outputs(const QString &input)
{
    const Calendar calendar = Calendar::chinaWeek(u"Asia/Shanghai"_s);
    const DateResolver resolver(calendar);
    const TodoParser todos(calendar);
    const QStringList calendars = calendarsFor(input);

    QStringList out;
    out << u"parse "_s + describe(LocalIntentParser::parse(input, calendars), resolver);
    const MeetingDraft draft = LocalIntentParser::parseDraft(input, calendars);
    out << u"draft "_s + describe(draft) + u" at "_s + resolved(draft, resolver);
    out << u"change "_s + describe(LocalIntentParser::parseChange(input));
    // Written just when true, so the number of lines varies from record to record.
    if (LocalIntentParser::isCancel(input))
        out << u"isCancel"_s;
    QStringList pieces;
    for (const QString &piece : TodoParser::split(input))
        pieces << quoted(piece);
    out << u"split "_s + pieces.join(u' ');
    for (const TodoDraft &todo : todos.parse(input, now))
        out << u"todo "_s + describe(todo);
    return out;
}

struct Record {
    // Held unescaped, as the parsers take it, while the outputs stay in the escaped form of the
    // file and are compared that way.
    QString input;
    QStringList outputs;
};

QList<Record> readFixture(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives no records; the count check in the test turns that into a
    // failure.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<Record> records;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        // An output line cannot be mistaken for an input: the prefixes outputs writes never begin
        // with "in ", and escaping keeps line breaks out of quoted text.
        if (line.startsWith(u"in "_s))
            records.append(Record{unescaped(line.mid(3)), {}});
        else if (!line.isEmpty() && !records.isEmpty())
            records.last().outputs << line;
    }
    return records;
}

} // namespace

class ParserOutputTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this slot before the first test function. Setting the variable is not enough
    // by itself: tzset makes the C library read it again.
    void initTestCase()
    {
        qputenv("TZ", "Asia/Shanghai");
        tzset();
    }

    void outputsAreUnchanged()
    {
        // QStringLiteral needs a string literal, so the macro has to expand to one.
        const QString path = QStringLiteral(PARSER_OUTPUT_FIXTURE);
        QList<Record> records = readFixture(path);
        // Without this check a missing fixture would pass, having nothing to differ. It also
        // stands before the recording branch, so a failed read cannot lead to an emptied file
        // being written.
        QVERIFY2(records.size() > 1500, qPrintable(u"too few records in "_s + path));

        if (qEnvironmentVariableIntValue("PARSER_OUTPUT_RECORD") == 1) {
            // The whole text is built before the file is opened for truncation, so an input that
            // fails the round trip below ends the test with the fixture still untouched.
            QString text;
            for (const Record &record : std::as_const(records)) {
                // Reading the input back must give the same text, or the record
                // would describe another input.
                QCOMPARE(unescaped(escaped(record.input)), record.input);
                text += u"in "_s + escaped(record.input) + u"\n"_s + outputs(record.input).join(u'\n') + u"\n\n"_s;
            }
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(text.toUtf8());
            // Leaves the test here and reports it as skipped, so a recording run does not look
            // like a passed comparison.
            QSKIP("recorded");
        }

        int differing = 0;
        for (const Record &record : std::as_const(records)) {
            const QStringList got = outputs(record.input);
            // List equality covers the content, number and order of the lines.
            if (got == record.outputs)
                continue;
            // Counts every difference but prints the first 20 alone, which keeps the log readable
            // when a change affects many records.
            if (++differing <= 20) {
                qWarning().noquote() << "in" << escaped(record.input) << "\n  recorded:\n    "
                                     << record.outputs.join(u"\n    "_s) << "\n  now:\n    " << got.join(u"\n    "_s);
            }
        }
        QCOMPARE(differing, 0);
    }
};

QTEST_APPLESS_MAIN(ParserOutputTest)
#include "ParserOutputTest.moc"
