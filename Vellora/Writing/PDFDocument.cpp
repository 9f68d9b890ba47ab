#include "Writing/PDFDocument.h"

#include <QIODevice>
#include <QMap>
#include <QPageLayout>
#include <QPageSize>
#include <QtGui/private/qfontengine_p.h>
#include <QtGui/private/qfontsubset_p.h>
#include <QtGui/private/qpdf_p.h>
#include <QtGui/private/qtextengine_p.h>

#include <algorithm>

namespace vellora {

// Qt's own writer, told which characters each drawn glyph stands for.
class PDFDocument::Engine : public QPdfEngine {
public:
    TextMaps texts;

    QPdfEnginePrivate *data() const { return static_cast<QPdfEnginePrivate *>(d_ptr.data()); }

    void drawTextItem(const QPointF &point, const QTextItem &item) override
    {
        QPdfEngine::drawTextItem(point, item);
        // Every text the painter draws arrives here as Qt's own text item,
        // with its characters, its glyphs and which glyph each character
        // starts (the cluster map).
        const auto &run = static_cast<const QTextItemInt &>(item);
        if (!run.fontEngine || !run.chars || !run.logClusters || run.num_chars <= 0 || run.glyphs.numGlyphs <= 0)
            return;
        QFontSubset *subset = data()->fonts.value(run.fontEngine->faceId());
        if (!subset)
            return;
        QHash<uint, QString> &font = texts[subset->object_id];
        QHash<uint, qsizetype> &known = m_subsetIndex[subset->object_id];
        const int base = run.logClusters[0];
        const int glyphCount = run.glyphs.numGlyphs;
        for (int from = 0; from < run.num_chars;) {
            int to = from + 1;
            while (to < run.num_chars && run.logClusters[to] == run.logClusters[from])
                ++to;
            const int first = run.logClusters[from] - base;
            const int end = to < run.num_chars ? run.logClusters[to] - base : glyphCount;
            const QString text = readable(QString(run.chars + from, to - from));
            for (int g = std::max(first, 0); g < std::min(end, glyphCount); ++g)
                remember(subset, known, font, run.glyphs.glyphs[g], g == first ? text : QString());
            from = to;
        }
    }

private:
    // Tabs and other controls are drawn with the space's glyph.
    static QString readable(QString text)
    {
        for (QChar &c : text)
            if (c.unicode() < 0x20)
                c = u' ';
        return text;
    }

    static void remember(QFontSubset *subset, QHash<uint, qsizetype> &known, QHash<uint, QString> &font,
                         glyph_t glyph, const QString &text)
    {
        auto it = known.constFind(glyph);
        qsizetype index = it != known.constEnd() ? *it : -1;
        if (index < 0) {
            // Glyphs the writer leaves out (line separators) are in no subset.
            index = subset->glyph_indices.indexOf(glyph);
            if (index <= 0)
                return;
            known.insert(glyph, index);
        }
        // The first text drawn with a glyph names it; a glyph seen only
        // inside another's cluster names nothing until it is drawn alone.
        auto named = font.find(uint(index));
        if (named == font.end())
            font.insert(uint(index), text);
        else if (named->isEmpty() && !text.isEmpty())
            *named = text;
    }

    QHash<uint, QHash<uint, qsizetype>> m_subsetIndex; // font → glyph → subset glyph
};

PDFDocument::PDFDocument(QIODevice *out, const QString &title, const QString &creator)
    : m_engine(std::make_unique<Engine>())
{
    m_engine->setResolution(72);
    m_engine->setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    QPdfEnginePrivate *d = m_engine->data();
    d->outDevice = out;
    d->ownsDevice = false;
    d->title = title;
    d->creator = creator;
}

PDFDocument::~PDFDocument() = default;

bool PDFDocument::newPage()
{
    return m_engine->newPage();
}

const PDFDocument::TextMaps &PDFDocument::textMaps() const
{
    return m_engine->texts;
}

QPaintEngine *PDFDocument::paintEngine() const
{
    return m_engine.get();
}

int PDFDocument::metric(PaintDeviceMetric metric) const
{
    return m_engine->metric(metric);
}

// --- text maps

namespace {

QByteArray hex(const QString &text)
{
    QByteArray out;
    for (const QChar c : text)
        out += QByteArray::number(c.unicode(), 16).toUpper().rightJustified(4, '0');
    return out;
}

QString fromHex(const QByteArray &digits)
{
    QString out;
    for (qsizetype i = 0; i + 4 <= digits.size(); i += 4)
        out += QChar(char16_t(digits.mid(i, 4).toUInt(nullptr, 16)));
    return out;
}

// The hex strings "<…>" of a line, and whether they sit in brackets.
QList<QByteArray> hexTokens(const QByteArray &line, bool *array = nullptr)
{
    QList<QByteArray> out;
    for (qsizetype i = line.indexOf('<'); i >= 0; i = line.indexOf('<', i + 1)) {
        const qsizetype close = line.indexOf('>', i);
        if (close < 0)
            break;
        out << line.mid(i + 1, close - i - 1).trimmed();
        i = close;
    }
    if (array)
        *array = line.contains('[');
    return out;
}

// The objects of a document as its cross-reference table places them. An
// object's bytes run from its offset to the next object's (or the table's),
// so nothing inside an object, a font's name or a stream alike, is taken for
// its end.
struct Objects {
    QList<qsizetype> offsets; // by object number; -1 for a free entry
    QList<qsizetype> starts;  // the in-use offsets in order, then the table's

    // Object n's bytes; empty when the table does not place it, or the bytes
    // there are not object n.
    std::pair<qsizetype, qsizetype> span(const QByteArray &pdf, qsizetype n) const
    {
        if (n <= 0 || n >= offsets.size() || offsets[n] < 0)
            return {};
        const qsizetype from = offsets[n];
        const auto next = std::upper_bound(starts.constBegin(), starts.constEnd(), from);
        if (next == starts.constEnd())
            return {};
        const QByteArray head = QByteArray::number(n) + " 0 obj";
        const QByteArray bytes = QByteArray::fromRawData(pdf.constData() + from, *next - from);
        if (!bytes.startsWith(head) || !bytes.trimmed().endsWith("endobj"))
            return {};
        return {from, *next};
    }
};

// The object a key of the dictionary that opens an object refers to ("/Key
// N 0 R"); 0 when it has no such key. Qt writes a key at the start of a
// line, so a name that merely contains the key's text is not taken for it.
qsizetype reference(const QByteArray &object, QByteArrayView key)
{
    const qsizetype stream = object.indexOf("\nstream\n");
    for (qsizetype at = object.indexOf(key); at > 0 && (stream < 0 || at < stream); at = object.indexOf(key, at + 1)) {
        if (object[at - 1] != '\n')
            continue;
        // " N 0 R", the R ending a token.
        qsizetype i = at + key.size();
        const auto spaces = [&] {
            const qsizetype from = i;
            while (i < object.size() && (object[i] == ' ' || object[i] == '\n' || object[i] == '\r'))
                ++i;
            return i > from;
        };
        const auto number = [&] {
            const qsizetype from = i;
            while (i < object.size() && object[i] >= '0' && object[i] <= '9')
                ++i;
            return object.mid(from, i - from);
        };
        if (!spaces())
            continue;
        const QByteArray n = number();
        if (n.isEmpty() || !spaces() || number() != "0" || !spaces() || i >= object.size() || object[i] != 'R')
            continue;
        ++i;
        if (i < object.size() && QChar::isLetterOrNumber(uchar(object[i])))
            continue;
        return n.toLongLong();
    }
    return 0;
}

} // namespace

QByteArray PDFDocument::cmap(const QHash<uint, QString> &texts)
{
    QList<uint> glyphs;
    for (auto it = texts.constBegin(); it != texts.constEnd(); ++it)
        if (!it->isEmpty())
            glyphs << it.key();
    std::sort(glyphs.begin(), glyphs.end());
    QByteArray out = "/CIDInit /ProcSet findresource begin\n"
                     "12 dict begin\n"
                     "begincmap\n"
                     "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                     "/CMapName /Adobe-Identity-UCS def\n"
                     "/CMapType 2 def\n"
                     "1 begincodespacerange\n"
                     "<0000> <FFFF>\n"
                     "endcodespacerange\n";
    // A section holds at most 100 entries.
    for (qsizetype from = 0; from < glyphs.size(); from += 100) {
        const qsizetype count = std::min<qsizetype>(100, glyphs.size() - from);
        out += QByteArray::number(count) + " beginbfchar\n";
        for (qsizetype i = from; i < from + count; ++i)
            out += '<' + QByteArray::number(glyphs[i], 16).toUpper().rightJustified(4, '0') + "> <"
                   + hex(texts.value(glyphs[i])) + ">\n";
        out += "endbfchar\n";
    }
    out += "endcmap\n"
           "CMapName currentdict /CMap defineresource pop\n"
           "end\n"
           "end\n";
    return out;
}

QHash<uint, QString> PDFDocument::parseCMap(const QByteArray &cmap)
{
    QHash<uint, QString> out;
    enum class Section { none, chars, ranges } section = Section::none;
    for (const QByteArray &raw : cmap.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.endsWith("beginbfchar"))
            section = Section::chars;
        else if (line.endsWith("beginbfrange"))
            section = Section::ranges;
        else if (line.startsWith("end"))
            section = Section::none;
        else if (section == Section::chars) {
            const QList<QByteArray> tokens = hexTokens(line);
            if (tokens.size() == 2)
                out.insert(tokens[0].toUInt(nullptr, 16), fromHex(tokens[1]));
        } else if (section == Section::ranges) {
            bool array = false;
            const QList<QByteArray> tokens = hexTokens(line, &array);
            if (tokens.size() < 3)
                continue;
            const uint low = tokens[0].toUInt(nullptr, 16);
            const uint high = tokens[1].toUInt(nullptr, 16);
            for (uint glyph = low; glyph <= high && glyph >= low; ++glyph) {
                if (array) {
                    if (qsizetype(glyph - low) + 2 < tokens.size())
                        out.insert(glyph, fromHex(tokens[glyph - low + 2]));
                } else {
                    QString text = fromHex(tokens[2]);
                    if (!text.isEmpty())
                        text.back() = QChar(char16_t(text.back().unicode() + (glyph - low)));
                    out.insert(glyph, text);
                }
            }
        }
    }
    return out;
}

bool PDFDocument::rewriteTextMaps(QByteArray &pdf, const TextMaps &maps)
{
    // The cross-reference table: object → offset, one subsection of
    // twenty-byte entries as Qt writes it.
    const qsizetype startxref = pdf.lastIndexOf("startxref");
    if (startxref < 0)
        return false;
    bool ok = false;
    const qsizetype xref = pdf.mid(startxref + 9, 24).trimmed().split('\n').first().toLongLong(&ok);
    if (!ok || pdf.mid(xref, 5) != "xref\n")
        return false;
    const qsizetype header = pdf.indexOf('\n', xref + 5);
    const QList<QByteArray> range = pdf.mid(xref + 5, header - xref - 5).split(' ');
    if (header < 0 || range.size() != 2 || range[0] != "0")
        return false;
    const qsizetype count = range[1].toLongLong(&ok);
    const qsizetype entries = header + 1;
    const qsizetype trailer = entries + count * 20;
    if (!ok || count <= 0 || pdf.mid(trailer, 7) != "trailer")
        return false;
    Objects objects;
    objects.offsets.resize(count, -1);
    for (qsizetype i = 0; i < count; ++i) {
        const QByteArray entry = pdf.mid(entries + i * 20, 20);
        if (entry.size() != 20 || entry[17] != 'n')
            continue;
        const qsizetype offset = entry.left(10).toLongLong(&ok);
        if (!ok || offset <= 0 || offset >= xref)
            return false;
        objects.offsets[i] = offset;
        objects.starts << offset;
    }
    objects.starts << xref;
    std::sort(objects.starts.begin(), objects.starts.end());

    struct Replacement {
        qsizetype from;
        qsizetype to;
        QByteArray bytes;
    };
    QList<Replacement> replacements;
    for (auto font = maps.constBegin(); font != maps.constEnd(); ++font) {
        const auto [fontFrom, fontTo] = objects.span(pdf, qsizetype(font.key()));
        if (fontTo <= fontFrom)
            return false;
        const qsizetype object = reference(pdf.mid(fontFrom, fontTo - fontFrom), "/ToUnicode");
        const auto [from, to] = objects.span(pdf, object);
        if (to <= from)
            return false;
        const QByteArray bytes = pdf.mid(from, to - from);
        const qsizetype streamAt = bytes.indexOf("stream\n");
        const qsizetype streamEnd = bytes.lastIndexOf("endstream");
        if (streamAt < 0 || streamEnd < streamAt + 7 || bytes.left(streamAt).contains("/Filter"))
            return false;
        // What Qt found in the font stays for glyphs drawn without their
        // characters; what was drawn decides the rest.
        QHash<uint, QString> texts = parseCMap(bytes.mid(streamAt + 7, streamEnd - streamAt - 7));
        for (auto it = font->constBegin(); it != font->constEnd(); ++it)
            texts.insert(it.key(), *it);
        const QByteArray packed = qCompress(cmap(texts)).mid(4); // a zlib stream without Qt's size prefix
        replacements << Replacement{from, to,
                                    QByteArray::number(object) + " 0 obj\n<< /Length " + QByteArray::number(packed.size())
                                        + " /Filter /FlateDecode >>\nstream\n" + packed + "\nendstream\nendobj\n"};
    }
    std::sort(replacements.begin(), replacements.end(),
              [](const Replacement &a, const Replacement &b) { return a.from < b.from; });

    const auto shifted = [&](qsizetype offset) {
        qsizetype delta = 0;
        for (const Replacement &r : replacements)
            if (r.from < offset)
                delta += r.bytes.size() - (r.to - r.from);
        return offset + delta;
    };
    QByteArray out;
    out.reserve(pdf.size() + 4096);
    qsizetype copied = 0;
    for (const Replacement &r : replacements) {
        if (r.from < copied || r.to > xref)
            return false;
        out += pdf.mid(copied, r.from - copied);
        out += r.bytes;
        copied = r.to;
    }
    out += pdf.mid(copied, xref - copied);
    const qsizetype newXref = out.size();
    out += pdf.mid(xref, entries - xref);
    for (qsizetype i = 0; i < count; ++i) {
        QByteArray entry = pdf.mid(entries + i * 20, 20);
        if (objects.offsets[i] >= 0)
            entry.replace(0, 10, QByteArray::number(shifted(objects.offsets[i])).rightJustified(10, '0'));
        out += entry;
    }
    out += pdf.mid(trailer, startxref - trailer);
    out += "startxref\n" + QByteArray::number(newXref) + "\n%%EOF\n";
    pdf = std::move(out);
    return true;
}

} // namespace vellora
