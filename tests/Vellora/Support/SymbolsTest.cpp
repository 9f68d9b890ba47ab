#include "Support/Symbols.h"

#include <QDirIterator>
#include <QFile>
#include <QPainter>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QSvgRenderer>
#include <QTest>

using namespace vellora;
using namespace Qt::StringLiterals;

class SymbolsTest : public QObject {
    Q_OBJECT

private slots:
    void everyListedSymbolDraws();
    void everySymbolInTheCodeResolves();
    void unknownNameDrawsNothing();
    void iconIsDrawnAtTheSizeAsked();
    void iconListsTheTraySizesOfEachScreen_data();
    void iconListsTheTraySizesOfEachScreen();
    void haloedIconReadsOnEitherPanel_data();
    void haloedIconReadsOnEitherPanel();
};

void SymbolsTest::everyListedSymbolDraws()
{
    const QStringList names = Symbols::names();
    QVERIFY(names.size() >= 10);
    for (const QString &name : names) {
        QVERIFY2(Symbols::has(name), qPrintable(name));
        const QImage image = Symbols::pixmap(name, 24, QColor(0x22, 0x88, 0xEE)).toImage();
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).alpha() > 128) {
                    ++inked;
                    // The stroke takes the tint.
                    const QColor c = image.pixelColor(x, y);
                    QVERIFY(std::abs(c.red() - 0x22) <= 2 && std::abs(c.green() - 0x88) <= 2
                            && std::abs(c.blue() - 0xEE) <= 2);
                }
        QVERIFY2(inked > 10, qPrintable(name));
    }
}

void SymbolsTest::everySymbolInTheCodeResolves()
{
    // Symbol names are lower-case dotted words in string literals on lines
    // that hand them to an icon, a symbol or a menu entry. Scan the
    // application's sources for them.
    // Named from the tests' source folder, not from this file's path: a
    // compiler cache may record that path relative to the checkout, and a
    // "Vellora" folder of the user's data may sit above the build folder.
    const QString table = QStringLiteral(QT_TESTCASE_SOURCEDIR "/../Vellora/Support/Symbols.txt");
    QVERIFY2(QFileInfo::exists(table), qPrintable(table));
    const QString root = QFileInfo(table).absoluteDir().absoluteFilePath(u".."_s);
    const QRegularExpression context(uR"re(icon|Icon|symbol|Symbol|addEntry\(|\badd\()re"_s);
    const QRegularExpression literal(uR"re((?:\bu|QStringLiteral\()"([a-z][a-z0-9]*(?:\.[a-z0-9]+)*)")re"_s);
    // Symbol tables put the name first in each row: {u"calendar", u"会议日程", …}.
    // Only that first name counts, so data rows of file names and
    // category ids are not taken for symbols.
    const QRegularExpression tableRow(uR"re(^\s*\{\s*u"([a-z][a-z0-9]*(?:\.[a-z0-9]+)*)",)re"_s);
    QSet<QString> used;
    QDirIterator it(root, {u"*.cpp"_s, u"*.h"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        for (const QString &line : lines) {
            if (const auto row = tableRow.match(line); row.hasMatch())
                used.insert(row.captured(1));
            if (!line.contains(context))
                continue;
            auto matches = literal.globalMatch(line);
            while (matches.hasNext())
                used.insert(matches.next().captured(1));
        }
    }
    // The scan must see the menus' symbols, else it proves nothing.
    QVERIFY(used.contains(u"face.smiling"_s));
    QVERIFY(used.contains(u"circle.hexagongrid"_s));
    QVERIFY(used.contains(u"xmark.circle.fill"_s));
    for (const QString &name : std::as_const(used))
        QVERIFY2(Symbols::has(name), qPrintable(u"symbol without an icon: "_s + name));
}

void SymbolsTest::unknownNameDrawsNothing()
{
    QVERIFY(!Symbols::has(u"no.such.symbol"_s));
    QVERIFY(!Symbols::has(QString()));
    const QImage image = Symbols::pixmap(u"no.such.symbol"_s, 16, Qt::black).toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(image.pixelColor(x, y).alpha(), 0);
}

// A tray slot or a menu on a finer screen asks for sizes between the usual
// ones; the icon must be drawn for them, not resampled from a neighbour.
void SymbolsTest::iconIsDrawnAtTheSizeAsked()
{
    const QColor tint(0x33, 0x33, 0x33);
    const QIcon icon = Symbols::icon(u"face.smiling"_s, tint);
    QVERIFY(!icon.isNull());
    QVERIFY(Symbols::icon(u"no.such.symbol"_s, tint).isNull());
    struct Case {
        int side;
        double ratio;
    };
    for (const Case c : {Case{13, 2}, Case{22, 2}, Case{20, 1.5}, Case{44, 1}, Case{26, 1}}) {
        const QImage expected = Symbols::pixmap(u"face.smiling"_s, c.side, tint, c.ratio).toImage();
        const QImage asked = icon.pixmap(QSize(c.side, c.side), c.ratio).toImage();
        QCOMPARE(asked.size(), expected.size());
        QVERIFY2(asked.convertToFormat(expected.format()) == expected,
                 qPrintable(u"%1 at %2"_s.arg(c.side).arg(c.ratio)));

        // Painted into a wider slot, as a tray host gives it, the symbol stays square and centred.
        QImage slot(QSize(2 * c.side, c.side) * c.ratio, QImage::Format_ARGB32_Premultiplied);
        slot.setDevicePixelRatio(c.ratio);
        slot.fill(Qt::transparent);
        {
            QPainter painter(&slot);
            icon.paint(&painter, QRect(0, 0, 2 * c.side, c.side));
        }
        // Drawn through the painter's scale rather than at the device size,
        // the strokes may differ by a rounding step, never by a resampling blur.
        // Centred in whole points, as icons are aligned.
        const int left = int((c.side - c.side / 2) * c.ratio);
        const QImage painted = slot.copy(left, 0, expected.width(), expected.height());
        int worst = 0;
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x)
                worst = std::max(worst, std::abs(qAlpha(painted.pixel(x, y)) - qAlpha(expected.pixel(x, y))));
        QVERIFY2(worst <= 16, qPrintable(u"%1 at %2 differs by %3"_s.arg(c.side).arg(c.ratio).arg(worst)));
    }
    QVERIFY(!icon.pixmap(QSize(16, 16), 2, QIcon::Disabled).isNull());
}

// A tray host reached over D-Bus gets pictures only at the sizes the icon
// lists, and resamples the nearest one to its slot: a slot of 16, 22 or 24
// points needs its size at each screen's ratio among them.
void SymbolsTest::iconListsTheTraySizesOfEachScreen_data()
{
    QTest::addColumn<QList<double>>("ratios");
    QTest::addColumn<QList<int>>("needed");
    QTest::newRow("1") << QList<double>{1} << QList<int>{16, 22, 24};
    QTest::newRow("2") << QList<double>{2} << QList<int>{16, 22, 24, 32, 44, 48};
    QTest::newRow("1.5") << QList<double>{1.5} << QList<int>{16, 22, 24, 33, 36};
    QTest::newRow("1 and 2") << QList<double>{1, 2} << QList<int>{16, 22, 24, 32, 44, 48};
    QTest::newRow("1.25 and 1.75") << QList<double>{1.25, 1.75} << QList<int>{20, 28, 30, 39, 42};
}

void SymbolsTest::iconListsTheTraySizesOfEachScreen()
{
    QFETCH(QList<double>, ratios);
    QFETCH(QList<int>, needed);
    const QList<int> sizes = Symbols::iconSizes(ratios);
    for (const int side : needed)
        QVERIFY2(sizes.contains(side), qPrintable(u"%1 px missing"_s.arg(side)));
    // Bigger ones are not sent to a tray host, so listing them only costs drawing.
    for (const int size : sizes)
        QVERIFY2(size >= 16 && size <= 64, qPrintable(u"%1 px listed"_s.arg(size)));

    // The picture for each listed size is drawn at that size, not resampled.
    const QColor tint(0x33, 0x33, 0x33);
    const QIcon icon = Symbols::icon(u"face.smiling"_s, tint);
    for (const int size : sizes) {
        const QImage picture = icon.pixmap(QSize(size, size), 1.0).toImage();
        QCOMPARE(picture.size(), QSize(size, size));
        QVERIFY(picture.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                == Symbols::pixmap(u"face.smiling"_s, size, tint).toImage().convertToFormat(
                    QImage::Format_ARGB32_Premultiplied));
    }

    // What the icon itself lists follows the screens it is shown on.
    QList<double> here;
    for (const QScreen *screen : QGuiApplication::screens())
        here.append(screen->devicePixelRatio());
    QList<QSize> listed;
    for (const int size : Symbols::iconSizes(here))
        listed.append({size, size});
    QCOMPARE(icon.availableSizes(), listed);
}

namespace {

double luminance(QColor c)
{
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(QColor a, QColor b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

// The tray symbol is drawn in the look's text colour, but the panel behind
// it is the desktop's: with its rim, the symbol must stand out from a light
// and from a dark panel, whichever look the app has.
void SymbolsTest::haloedIconReadsOnEitherPanel_data()
{
    QTest::addColumn<QColor>("tint");
    QTest::addColumn<QColor>("halo");
    QTest::newRow("dark look") << QColor(0xED, 0xED, 0xF0) << QColor::fromRgbF(0, 0, 0, 0.7f);
    QTest::newRow("light look") << QColor(0x1A, 0x1A, 0x1F) << QColor::fromRgbF(1, 1, 1, 0.85f);
}

void SymbolsTest::haloedIconReadsOnEitherPanel()
{
    QFETCH(QColor, tint);
    QFETCH(QColor, halo);
    const QIcon icon = Symbols::icon(u"face.smiling"_s, tint, halo);
    for (const double ratio : {1.0, 2.0})
        for (const QColor panel : {QColor(0xF2, 0xF2, 0xF2), QColor(0x1F, 0x1F, 0x22)}) {
            QImage seen(QSize(22, 22) * ratio, QImage::Format_RGB32);
            seen.fill(panel);
            {
                QPainter painter(&seen);
                painter.drawPixmap(0, 0, icon.pixmap(QSize(22, 22), ratio));
            }
            double most = 1;
            for (int y = 0; y < seen.height(); ++y)
                for (int x = 0; x < seen.width(); ++x)
                    most = std::max(most, contrast(seen.pixelColor(x, y), panel));
            QVERIFY2(most >= 4.5, qPrintable(u"on %1 at %2: %3:1"_s.arg(panel.name()).arg(ratio).arg(most)));
        }
}

QTEST_MAIN(SymbolsTest)
#include "SymbolsTest.moc"
