#include "Duo/Neon.h"
#include "Duo/StageBar.h"
#include "Duo/StageCaption.h"
#include "Duo/SynthesisView.h"
#include "Support/Appearance.h"

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using namespace vellora;

// The generating scene's timer frames, at the double pixel ratio where the
// raster engine's rounding of scaled and shifted pictures shows.
class SynthesisFrameTest : public QObject {
    Q_OBJECT

private slots:
    void synthesisRepaintsWhatMoved_data();
    void synthesisRepaintsWhatMoved();
    void arcMatchesThePainter_data();
    void arcMatchesThePainter();
    void stageBarFadesOnTheFrameClock();
    void stageCaptionFadesWithTheBar();
};

void SynthesisFrameTest::synthesisRepaintsWhatMoved_data()
{
    QTest::addColumn<int>("stage");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<int>("frames");
    QTest::newRow("keywords and records coming in") << 2 << 0.6 << 1.4 << 50;
    QTest::newRow("particles running") << 2 << 2.6 << 2.92 << 20;
    QTest::newRow("keywords pulsing") << 3 << 4.0 << 4.16 << 10;
    QTest::newRow("a late frame") << 2 << 2.6 << 3.1 << 1;
    QTest::newRow("time going back") << 2 << 3.0 << 0.2 << 1;
}

void SynthesisFrameTest::synthesisRepaintsWhatMoved()
{
    // A frame repaints only the region the view reports as changed, over
    // what the window kept from the last one: that must give the new frame
    // pixel for pixel, or the screen keeps a trace of what moved.
    QFETCH(int, stage);
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(int, frames);
    SynthesisView view;
    const double ratio = view.devicePixelRatioF();
    QCOMPARE(ratio, 2.0);
    const QSize size(628, 397);
    view.resize(size);
    view.setKeywords({u"首页"_s, u"结论"_s, u"评审"_s, u"产品"_s, u"纪要"_s, u"入口"_s, u"快捷"_s, u"保留"_s});
    QList<halvero::ArticleComposer::Pick> picks;
    for (const QString &title : {u"产品评审会纪要"_s, u"周报自动生成"_s, u"会议纪要按议题拆卡片"_s, u"首页改版"_s})
        picks.append({{title, u"灵感日记"_s, title, {}, {}}, {}, 1});
    view.setSources(picks);
    view.setStage(stage);
    const double start = 8e8;
    view.setStart(QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc()).addMSecs(qint64(start * 1000)));
    auto whole = [&](double t) {
        view.setTime(start + t);
        QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        view.render(&image);
        return image;
    };
    QImage shown = whole(from);
    qint64 largest = 0;
    for (int i = 1; i <= frames; ++i) {
        const double before = from + (to - from) * (i - 1) / frames;
        const double now = from + (to - from) * i / frames;
        const QImage expected = whole(now);
        const QRegion changed = view.changed(before, now);
        {
            // The window paints its background under the region first.
            QPainter under(&shown);
            under.setClipRegion(changed);
            under.fillRect(QRectF(QPointF(0, 0), QSizeF(size)), Qt::white);
        }
        view.render(&shown, changed.boundingRect().topLeft(), changed);
        QPoint wrong(-1, -1);
        for (int y = 0; y < expected.height() && wrong.x() < 0; ++y) {
            const auto *a = reinterpret_cast<const QRgb *>(shown.constScanLine(y));
            const auto *b = reinterpret_cast<const QRgb *>(expected.constScanLine(y));
            for (int x = 0; x < expected.width(); ++x) {
                if (a[x] != b[x]) {
                    wrong = QPoint(x, y);
                    break;
                }
            }
        }
        QVERIFY2(wrong.x() < 0,
                 qPrintable(u"at %1 s pixel (%2, %3) differs from the whole picture"_s.arg(now).arg(wrong.x()).arg(
                     wrong.y())));
        qint64 area = 0;
        for (const QRect &rect : changed)
            area += qint64(rect.width()) * rect.height();
        largest = std::max(largest, area);
    }
    // The still parts (lines, settled records, empty room) are left alone.
    QVERIFY2(largest < qint64(size.width()) * size.height() / 2, qPrintable(QString::number(largest)));
}

void SynthesisFrameTest::arcMatchesThePainter_data()
{
    QTest::addColumn<double>("sweep");
    QTest::addColumn<double>("degrees");
    QTest::addColumn<double>("opacity");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QPointF>("centre");
    QTest::newRow("the core's arc") << 223.2 << 20.0 << 1.0 << 2.0 << QPointF(60, 60);
    QTest::newRow("turned back past zero") << 223.2 << -102.75 << 1.0 << 2.0 << QPointF(60, 60);
    QTest::newRow("short, faint, 1x") << 40.0 << 300.0 << 0.5 << 1.0 << QPointF(60.5, 59.5);
    QTest::newRow("off the pixel grid") << 120.0 << 10.0 << 1.0 << 2.0 << QPointF(60.3, 59.85);
    QTest::newRow("cut by the edges") << 223.2 << 150.0 << 1.0 << 2.0 << QPointF(18, 104);
}

void SynthesisFrameTest::arcMatchesThePainter()
{
    // The arc computed pixel by pixel must cover what the painter's round
    // capped stroke covers, in the same colours: premultiplied images take
    // the computed road, other formats the painter's.
    QFETCH(double, sweep);
    QFETCH(double, degrees);
    QFETCH(double, opacity);
    QFETCH(double, ratio);
    QFETCH(QPointF, centre);
    const double diameter = 80, width = 4;
    auto draw = [&](QImage::Format format) {
        QImage image(QSize(120, 120) * ratio, format);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        Neon::strokeArc(painter, centre, diameter, width, sweep, degrees, opacity);
        painter.end();
        return image.convertToFormat(QImage::Format_ARGB32);
    };
    const QImage computed = draw(QImage::Format_ARGB32_Premultiplied);
    const QImage painted = draw(QImage::Format_ARGB32);
    // Clockwise degrees past the arc's start, and the caps' reach beyond its ends.
    const double cap = (width / 2 + 1.5) / (diameter / 2) * 180 / M_PI;
    for (int step = 0; step < 72; ++step) {
        const double angle = step * 5.0;
        const QPoint on = ((centre + QPointF(std::cos(angle * M_PI / 180), std::sin(angle * M_PI / 180)) * diameter / 2)
                           * ratio)
                              .toPoint();
        if (!computed.rect().contains(on))
            continue;
        const double along = std::fmod(std::fmod(angle - degrees, 360.0) + 360.0, 360.0);
        const QRgb a = computed.pixel(on), b = painted.pixel(on);
        const QString where = u"at %1°: %2 vs %3"_s.arg(angle).arg(a, 0, 16).arg(b, 0, 16);
        if (along > cap && along < sweep - cap) {
            const int most = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                       std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            QVERIFY2(qAlpha(a) > 100 && most <= 6, qPrintable(where));
        } else if (along > sweep + cap && along < 360 - cap) {
            QVERIFY2(qAlpha(a) == 0 && qAlpha(b) == 0, qPrintable(where));
        }
    }
    // The painter's stroke comes out a few percent thinner than its pen; the
    // computed one must cover the pen's own area, round caps included.
    qint64 sums[2] = {0, 0};
    for (int y = 0; y < computed.height(); ++y) {
        for (int x = 0; x < computed.width(); ++x) {
            sums[0] += qAlpha(computed.pixel(x, y));
            sums[1] += qAlpha(painted.pixel(x, y));
        }
    }
    QVERIFY2(std::abs(sums[0] - sums[1]) < sums[1] / 20, qPrintable(u"%1 vs %2"_s.arg(sums[0]).arg(sums[1])));
    const double reach = diameter / 2 + width;
    if (QRectF(0, 0, 120, 120).contains(QRectF(centre - QPointF(reach, reach), QSizeF(2 * reach, 2 * reach)))) {
        const double area = (diameter / 2 * sweep * M_PI / 180 * width + M_PI * width * width / 4) * ratio * ratio;
        const double expected = 255 * opacity * area;
        QVERIFY2(std::abs(double(sums[0]) - expected) < expected / 100,
                 qPrintable(u"%1 vs %2"_s.arg(sums[0]).arg(expected)));
    }
}

void SynthesisFrameTest::stageBarFadesOnTheFrameClock()
{
    // The change of stage cross-fades over 0.3 s of frame time, from the
    // first frame after it, and ends showing the new stage whole, however
    // the frames come.
    StageBar bar;
    bar.resize(520, 22);
    bar.show();
    const double t0 = 8e8;
    bar.setTime(t0);
    QCOMPARE(bar.changeProgress(), 1.0);
    bar.setStage(1);
    QCOMPARE(bar.changeProgress(), 0.0);
    bar.setTime(t0 + 5);
    QCOMPARE(bar.changeProgress(), 0.0);
    bar.setTime(t0 + 5.15);
    QVERIFY(bar.changeProgress() > 0.5 && bar.changeProgress() < 1);
    bar.setTime(t0 + 5.3);
    QCOMPARE(bar.changeProgress(), 1.0);
    // A late frame jumps to the end; time going back ends the fade too.
    bar.setStage(2);
    bar.setTime(t0 + 6);
    bar.setTime(t0 + 9);
    QCOMPARE(bar.changeProgress(), 1.0);
    bar.setStage(3);
    bar.setTime(t0 + 10);
    bar.setTime(t0 + 9.9);
    QCOMPARE(bar.changeProgress(), 1.0);
    // Without motion, or hidden, a change shows at once.
    bar.setStage(2);
    Motion::setReduced(true);
    QCOMPARE(bar.changeProgress(), 1.0);
    Motion::setReduced(false);
    bar.hide();
    bar.setStage(1);
    QCOMPARE(bar.changeProgress(), 1.0);
}

void SynthesisFrameTest::stageCaptionFadesWithTheBar()
{
    // The first caption stands at once; a new one blends in over the bar's
    // 0.3 s, and at once without motion.
    StageCaption caption;
    caption.resize(400, 20);
    caption.show();
    const double t0 = 8e8;
    caption.setText(u"正在分析你的口述，提炼关键词…"_s);
    caption.setTime(t0);
    QCOMPARE(caption.changeProgress(), 1.0);
    caption.setText(u"找到 2 篇相关记录"_s);
    caption.setTime(t0 + 1);
    QCOMPARE(caption.changeProgress(), 0.0);
    caption.setTime(t0 + 1.15);
    QVERIFY(caption.changeProgress() > 0.5 && caption.changeProgress() < 1);
    caption.setTime(t0 + 1 + StageBar::changeSeconds);
    QCOMPARE(caption.changeProgress(), 1.0);
    Motion::setReduced(true);
    caption.setText(u"AI 正在撰写文章…"_s);
    QCOMPARE(caption.changeProgress(), 1.0);
    Motion::setReduced(false);
}

int main(int argc, char **argv)
{
    qputenv("QT_SCALE_FACTOR", "2");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SynthesisFrameTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "SynthesisFrameTest.moc"
