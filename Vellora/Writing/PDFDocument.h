#pragma once

#include <QByteArray>
#include <QHash>
#include <QPaintDevice>
#include <QString>

#include <memory>

class QIODevice;

namespace vellora {

// An A4 PDF at 72 dots per inch (a unit of the painter is a point) whose
// text reads back as it was drawn. Qt's writer names each embedded glyph
// after the lowest code point the font maps to it, so a glyph that an
// ideograph shares with a radical reads back as the radical, and a glyph
// reached only through shaping (tabular digits, ligatures, emoji sequences)
// reads back as nothing. This device watches every run of text as it is
// drawn, keeps which characters each glyph stood for, and, once the painter
// has ended, rewrites each font's text map in the written bytes from that.
// Fonts stay embedded and subset as Qt writes them.
class PDFDocument : public QPaintDevice {
public:
    // Subset glyph → the characters it was drawn for (empty: part of a
    // cluster whose text its first glyph carries), per font object.
    using TextMaps = QHash<uint, QHash<uint, QString>>;

    PDFDocument(QIODevice *out, const QString &title, const QString &creator);
    ~PDFDocument() override;

    bool newPage();
    // What was drawn so far, for each font.
    const TextMaps &textMaps() const;

    // Replaces the text maps of the fonts in a finished document; leaves it
    // as it is when it is not laid out as Qt writes it. False then.
    static bool rewriteTextMaps(QByteArray &pdf, const TextMaps &maps);
    // A text map (CMap) naming for each glyph its characters.
    static QByteArray cmap(const QHash<uint, QString> &texts);
    // The glyph → characters entries of a CMap.
    static QHash<uint, QString> parseCMap(const QByteArray &cmap);

    QPaintEngine *paintEngine() const override;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    class Engine;
    std::unique_ptr<Engine> m_engine;
};

} // namespace vellora
