#include "Duo/SynthesisView.h"

#include <QApplication>
#include <QPainter>
#include <QTimeZone>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace vellora;

// The generating scene's timer frames, at the double pixel ratio where the
// raster engine's rounding of scaled and shifted pictures shows.
class SynthesisFrameTest : public QObject {
    Q_OBJECT

private slots:
    void synthesisRepaintsWhatMoved_data();
    void synthesisRepaintsWhatMoved();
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
        QVERIFY2(wrong.x() < 0, qPrintable(u"at %1 s pixel (%2, %3) differs from the whole picture"_s.arg(now).arg(wrong.x()).arg(wrong.y())));
        qint64 area = 0;
        for (const QRect &rect : changed)
            area += qint64(rect.width()) * rect.height();
        largest = std::max(largest, area);
    }
    // The still parts (lines, settled records, empty room) are left alone.
    QVERIFY2(largest < qint64(size.width()) * size.height() / 2, qPrintable(QString::number(largest)));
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
