#include "Duo/ArticleReveal.h"
#include "Duo/BlinkingCursor.h"
#include "Duo/MicOrb.h"
#include "Duo/Neon.h"
#include "Duo/RudeveruSheet.h"
#include "Duo/SourceCard.h"
#include "Duo/StageBar.h"
#include "Duo/SynthesisView.h"
#include "Duo/Voiceprint.h"
#include "DuoRig.h"
#include "Services/InspirationRecorder.h"
#include "Support/Appearance.h"
#include "Support/IconButton.h"

#include <QBackingStore>
#include <QDir>
#include <QPainter>
#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using namespace vellora;
using namespace vellora::test;

// The writer's pure drawing rules, and pictures of each phase to look at.
class RudeveruDrawingTest : public QObject {
    Q_OBJECT

private slots:
    void readable_data();
    void readable();
    void revealCutsByCharacter();
    void voiceprintHeights();
    void orbAndStageTimings();
    void synthesisPlacement();
    void ringMatchesThePainter_data();
    void ringMatchesThePainter();
    void ripplesHaveRoom();
    void glowMatchesThePainter_data();
    void glowMatchesThePainter();
    void timerFramesMatchAWholePaint_data();
    void timerFramesMatchAWholePaint();
    void renders();
};

void RudeveruDrawingTest::readable_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QString>("expected");
    QTest::newRow("heading") << u"# 标题"_s << u"标题"_s;
    QTest::newRow("deep heading") << u"### 小节"_s << u"小节"_s;
    QTest::newRow("hash tag") << u"#标签"_s << u"标签"_s;
    QTest::newRow("open task") << u"- [ ] 买票"_s << u"☐ 买票"_s;
    QTest::newRow("done task") << u"- [x] 完成"_s << u"☑ 完成"_s;
    QTest::newRow("capital X is a bullet") << u"- [X] 大写"_s << u"• [X] 大写"_s;
    QTest::newRow("star bullet") << u"* 点"_s << u"• 点"_s;
    QTest::newRow("indented bullet") << u"  - 点"_s << u"• 点"_s;
    QTest::newRow("ideographic space and tab") << u"\u3000\t- 点\t"_s << u"• 点"_s;
    QTest::newRow("quote") << u"> 引用"_s << u"引用"_s;
    QTest::newRow("marks") << u"**重点** 与`代码`"_s << u"重点 与代码"_s;
    QTest::newRow("fences dropped, inside kept") << u"a\n```\ncode\n```\nb"_s << u"a\ncode\nb"_s;
    QTest::newRow("rule dropped") << u"a\n---\nb"_s << u"a\nb"_s;
    QTest::newRow("one blank line kept") << u"a\n\nb"_s << u"a\n\nb"_s;
    QTest::newRow("blank runs collapse") << u"a\n\n\n\nb"_s << u"a\n\nb"_s;
    QTest::newRow("dropped lines leave no run") << u"a\n\n---\n\nb"_s << u"a\n\nb"_s;
}

void RudeveruDrawingTest::readable()
{
    QFETCH(QString, markdown);
    QFETCH(QString, expected);
    QCOMPARE(ArticleReveal::readable(markdown), expected);
}

void RudeveruDrawingTest::revealCutsByCharacter()
{
    // Four user-perceived characters, one of them a flag of two code points.
    const QString text = u"甲🇨🇳乙丙"_s;
    QCOMPARE(ArticleReveal::shown(text, 0), QString());
    QCOMPARE(ArticleReveal::shown(text, 0.5), u"甲🇨🇳"_s);
    QCOMPARE(ArticleReveal::shown(text, 1), text);
    // The card never shows more than its 360-character preview, without an ellipsis.
    const QString longText = QString(400, u'字');
    QCOMPARE(ArticleReveal::shown(longText, 1), QString(360, u'字'));
    QCOMPARE(ArticleReveal::shown(longText, 0.5), QString(180, u'字'));
}

void RudeveruDrawingTest::voiceprintHeights()
{
    // Nothing recorded and at rest: a flat strip, about 4.3 in the middle, 3 at the ends.
    const QList<double> flat = Voiceprint::heights({}, false, 56, 72, 8e8);
    QCOMPARE(flat.size(), 56);
    QCOMPARE(flat.first(), 3.0);
    QCOMPARE(flat.last(), 3.0);
    QVERIFY(std::abs(flat[28] - 0.06 * 72) < 0.01);
    // The newest level sits at bars / 2 (right of the middle for an even
    // count) and its neighbours; the outer bars repeat the oldest level.
    const QList<float> levels{0.2f, 0.9f};
    const QList<double> bars = Voiceprint::heights(levels, false, 10, 100, 0);
    auto expected = [](int i, double level) {
        return std::max(3.0, (level * 0.95 + 0.06) * 100 * std::sin(M_PI * (i + 1) / 11));
    };
    const double newest = double(levels[1]), oldest = double(levels[0]);
    QCOMPARE(bars[5], expected(5, newest));
    QCOMPARE(bars[4], expected(4, newest));
    QCOMPARE(bars[6], expected(6, newest));
    QCOMPARE(bars[3], expected(3, oldest));
    QCOMPARE(bars[0], expected(0, oldest));
    QCOMPARE(bars[9], expected(9, oldest));
    QVERIFY(Voiceprint::heights(levels, true, 0, 72, 0).isEmpty());
    // An active strip moves with time.
    QVERIFY(Voiceprint::heights(levels, true, 10, 72, 8e8) != Voiceprint::heights(levels, true, 10, 72, 8e8 + 0.1));
}

void RudeveruDrawingTest::orbAndStageTimings()
{
    QCOMPARE(360 / MicOrb::ringSpeed(MicOrb::Mode::idle), 12.0);
    QVERIFY(std::abs(360 / MicOrb::ringSpeed(MicOrb::Mode::starting) - 1.38) < 0.01);
    QVERIFY(std::abs(360 / MicOrb::arcSpeed - 0.86) < 0.01);
    // Ripples run at 0.55 cycles a second in silence, a third apart, even at t ≈ 8e8.
    const double t = 8.1e8 + 0.25;
    const double a = MicOrb::ripplePhase(0, 0, t);
    QVERIFY(std::abs(MicOrb::ripplePhase(0, 0, t + 1) - std::fmod(a + 0.55, 1.0)) < 1e-5);
    QVERIFY(std::abs(MicOrb::ripplePhase(1, 0, t) - std::fmod(a + 1.0 / 3, 1.0)) < 1e-5);
    QCOMPARE(MicOrb::haloScale(MicOrb::Mode::starting, 0, t), 1.0);
    QCOMPARE(BlinkingCursor::opacity(100.2), 1.0);
    QCOMPARE(BlinkingCursor::opacity(100.7), 0.15);

    using Step = StageBar::Step;
    QCOMPARE(StageBar::step(0, 0), Step::current);
    QCOMPARE(StageBar::step(1, 0), Step::ahead);
    QCOMPARE(StageBar::step(3, 0), Step::ahead);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(StageBar::step(i, 4), Step::done);
}

void RudeveruDrawingTest::synthesisPlacement()
{
    const QPointF c(300, 200);
    // A single keyword starts right of the core, invisible, and fades in within 0.5 s.
    const SynthesisView::Chip first = SynthesisView::chip(0, 1, 0, 0, c);
    QCOMPARE(first.centre, QPointF(300 + 0.925 * 150, 200));
    QCOMPARE(first.opacity, 0.0);
    QVERIFY(SynthesisView::chip(0, 1, 0, 0.5, c).opacity > 0.5);
    // Cards start 60 pt outside, 0.9 s in, and are all in place after 1.89 s.
    const QList<QPointF> anchors = SynthesisView::anchors(QSizeF(600, 400));
    QCOMPARE(anchors, (QList<QPointF>{{100, 34}, {500, 34}, {100, 366}, {500, 366}}));
    QCOMPARE(SynthesisView::card(0, 0.9, anchors[0], c).opacity, 0.0);
    QCOMPARE(SynthesisView::card(0, 0.9, anchors[0], c).centre.x(), 40.0);
    for (int i = 0; i < 4; ++i) {
        const SynthesisView::Card card = SynthesisView::card(i, 1.9, anchors[i], c);
        QCOMPARE(card.opacity, 1.0);
        QCOMPARE(card.centre, anchors[i]);
    }
    QCOMPARE(SourceCard::symbol(u"会议纪要"_s), u"doc.text"_s);
    QCOMPARE(SourceCard::symbol(u"灵感日记"_s), u"sparkles"_s);
    QCOMPARE(SourceCard::symbol(u"Duo 笔记"_s), u"square.and.pencil"_s);
}

void RudeveruDrawingTest::ringMatchesThePainter_data()
{
    QTest::addColumn<double>("degrees");
    QTest::addColumn<double>("opacity");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QPointF>("centre");
    QTest::newRow("still") << 0.0 << 1.0 << 2.0 << QPointF(60, 60);
    QTest::newRow("turned a quarter") << 90.0 << 1.0 << 2.0 << QPointF(60, 60);
    QTest::newRow("turned, faint, 1x") << 200.0 << 0.4 << 1.0 << QPointF(60, 60);
    QTest::newRow("on a pixel's centre") << 33.0 << 1.0 << 1.0 << QPointF(60.5, 59.5);
    QTest::newRow("off the pixel grid") << 120.0 << 0.8 << 2.0 << QPointF(60.3, 59.85);
    QTest::newRow("cut by the edges") << 300.0 << 1.0 << 2.0 << QPointF(18, 104);
}

void RudeveruDrawingTest::ringMatchesThePainter()
{
    // The ring computed pixel by pixel must show the colours the painter's
    // own conical stroke shows at every angle: premultiplied images take the
    // computed road, other formats the painter's.
    QFETCH(double, degrees);
    QFETCH(double, opacity);
    QFETCH(double, ratio);
    QFETCH(QPointF, centre);
    const double diameter = 80, width = 6;
    auto draw = [&](QImage::Format format, const QPointF &at) {
        QImage image(QSize(120, 120) * ratio, format);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        Neon::strokeRing(painter, at, diameter, width, degrees, opacity);
        painter.end();
        return image.convertToFormat(QImage::Format_ARGB32);
    };
    auto difference = [](QRgb a, QRgb b) {
        return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                         std::abs(qAlpha(a) - qAlpha(b))});
    };
    const QImage computed = draw(QImage::Format_ARGB32_Premultiplied, centre);
    const QImage painted = draw(QImage::Format_ARGB32, centre);
    for (int step = 0; step < 16; ++step) {
        const double angle = step * M_PI / 8;
        const QPoint on = ((centre + QPointF(std::cos(angle), std::sin(angle)) * diameter / 2) * ratio).toPoint();
        if (!computed.rect().contains(on))
            continue;
        const QRgb a = computed.pixel(on), b = painted.pixel(on);
        QVERIFY2(difference(a, b) <= 6,
                 qPrintable(u"angle %1: %2 vs %3"_s.arg(step * 22.5).arg(a, 0, 16).arg(b, 0, 16)));
    }
    // Nothing outside the stroke.
    for (const QPointF &off : {centre, centre + QPointF(diameter / 2 + width, 0), QPointF(2, 2)})
        QCOMPARE(qAlpha(computed.pixel((off * ratio).toPoint())), 0);
    // A hair off a centre on the grid, no pixel can mirror another: every
    // pixel is worked out on its own, and both ways must agree everywhere.
    const QImage alone = draw(QImage::Format_ARGB32_Premultiplied, centre + QPointF(1e-7, -1e-7));
    for (int y = 0; y < computed.height(); ++y) {
        for (int x = 0; x < computed.width(); ++x) {
            QVERIFY2(difference(computed.pixel(x, y), alone.pixel(x, y)) <= 2,
                     qPrintable(u"(%1, %2): %3 vs %4"_s.arg(x)
                                    .arg(y)
                                    .arg(computed.pixel(x, y), 0, 16)
                                    .arg(alone.pixel(x, y), 0, 16)));
        }
    }
}

void RudeveruDrawingTest::ripplesHaveRoom()
{
    // A loud take grows the ripples past the record area, under the header:
    // none of the widest one may be cut off, and the close button, which it
    // passes beneath, keeps its clicks.
    DuoPageRig rig;
    InspirationRecorder recorder(600);
    RudeveruSheet::Environment env;
    env.frames = false;
    RudeveruSheet sheet(rig.services->ai(), rig.articleSources(), *rig.duo, recorder,
                        RudeveruSheet::Phase{RudeveruSheet::Phase::Kind::listening}, false, nullptr, env);
    sheet.show();
    QCoreApplication::processEvents();
    auto *orb = sheet.findChild<MicOrb *>();
    QVERIFY(orb && orb->isVisible());
    const double grown = 1 + 0.7 + 0.6;                            // at level 1, at the end of its cycle
    const double outer = orb->orbSize() * grown + 1.5 * grown + 2; // with its stroke and antialiasing
    const QPointF centre = QRectF(orb->rect()).center();
    const QRect widest = QRectF(centre.x() - outer / 2, centre.y() - outer / 2, outer, outer).toAlignedRect();
    QVERIFY(orb->rect().contains(widest));
    QVERIFY(QRegion(widest).subtracted(orb->visibleRegion()).isEmpty());

    const QList<IconButton *> buttons = sheet.findChildren<IconButton *>();
    const auto close = std::find_if(buttons.begin(), buttons.end(),
                                    [](IconButton *button) { return button->toolTip() == u"关闭（Esc）"_s; });
    QVERIFY(close != buttons.end());
    for (const QPoint &corner : {(*close)->rect().topLeft(), (*close)->rect().bottomRight()})
        QCOMPARE(sheet.childAt((*close)->mapTo(&sheet, corner)), *close);
}

void RudeveruDrawingTest::glowMatchesThePainter_data()
{
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QPointF>("centre");
    QTest::addColumn<double>("hole");
    QTest::addColumn<QRect>("clip");
    QTest::newRow("on the grid, 2x") << 2.0 << QPointF(60, 60) << 20.0 << QRect();
    QTest::newRow("on a pixel's centre, 1x") << 1.0 << QPointF(60.5, 59.5) << 20.0 << QRect();
    QTest::newRow("off the grid, no hole") << 2.0 << QPointF(60.3, 59.85) << 0.0 << QRect();
    QTest::newRow("cut by the edges") << 2.0 << QPointF(18, 100) << 12.0 << QRect();
    QTest::newRow("clipped, 2x") << 2.0 << QPointF(60, 60) << 20.0 << QRect(25, 40, 50, 30);
    QTest::newRow("clipped off the grid") << 1.0 << QPointF(60.3, 59.85) << 0.0 << QRect(70, 10, 40, 100);
}

void RudeveruDrawingTest::glowMatchesThePainter()
{
    // The glow worked out per pixel must show what the painter's radial
    // gradient fill shows (other formats take the painter's road), and leave
    // every pixel outside the painter's clip as it was.
    QFETCH(double, ratio);
    QFETCH(QPointF, centre);
    QFETCH(double, hole);
    QFETCH(QRect, clip);
    const double radius = 50;
    const QGradientStops stops{{0, QColor(90, 120, 250, 71)},
                               {0.235, QColor(90, 120, 250, 71)},
                               {0.62, QColor(40, 180, 220, 20)},
                               {1, Qt::transparent}};
    const QColor beneath(250, 245, 235);
    auto draw = [&](QImage::Format format) {
        QImage image(QSize(120, 120) * ratio, format);
        image.setDevicePixelRatio(ratio);
        image.fill(beneath);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        if (!clip.isNull())
            painter.setClipRect(clip);
        Neon::fillRadial(painter, centre, radius, hole, stops);
        painter.end();
        return image.convertToFormat(QImage::Format_ARGB32);
    };
    const QImage computed = draw(QImage::Format_ARGB32_Premultiplied);
    const QImage painted = draw(QImage::Format_ARGB32);
    const QPointF device = centre * ratio;
    for (int y = 0; y < computed.height(); ++y) {
        for (int x = 0; x < computed.width(); ++x) {
            const QRgb a = computed.pixel(x, y), b = painted.pixel(x, y);
            if (!clip.isNull()
                && !QRectF(clip.topLeft() * ratio, clip.size() * ratio).contains(QPointF(x + 0.5, y + 0.5))) {
                QCOMPARE(a, beneath.rgba());
                continue;
            }
            // The hole's edge is antialiased by either road in its own way.
            const double d = std::hypot(x + 0.5 - device.x(), y + 0.5 - device.y());
            if (hole > 0 && std::abs(d - hole * ratio) < 1.5)
                continue;
            const int difference = std::max(
                {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
            QVERIFY2(difference <= 2, qPrintable(u"(%1, %2): %3 vs %4"_s.arg(x).arg(y).arg(a, 0, 16).arg(b, 0, 16)));
        }
    }
}

void RudeveruDrawingTest::timerFramesMatchAWholePaint_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("step");
    using Kind = RudeveruSheet::Phase::Kind;
    // Steps that let the ripples grow, start again and shrink the painted
    // square between frames.
    QTest::newRow("idle") << int(Kind::idle) << 16;
    QTest::newRow("starting") << int(Kind::starting) << 16;
    QTest::newRow("listening") << int(Kind::listening) << 16;
    QTest::newRow("listening, long steps") << int(Kind::listening) << 230;
    QTest::newRow("generating") << int(Kind::generating) << 16;
}

void RudeveruDrawingTest::timerFramesMatchAWholePaint()
{
    // A timer frame repaints only what moved: what it leaves on screen must
    // be what painting the whole sheet at that moment shows.
    QFETCH(int, kind);
    QFETCH(int, step);
    DuoPageRig rig;
    InspirationRecorder recorder(600);
    RudeveruSheet::Environment env;
    env.frames = false;
    QDateTime now(QDate(2026, 12, 16), QTime(18, 0, 0, 321), QTimeZone::utc());
    env.clock = [&now] { return now; };
    RudeveruSheet sheet(rig.services->ai(), rig.articleSources(), *rig.duo, recorder,
                        RudeveruSheet::Phase{RudeveruSheet::Phase::Kind(kind)}, false, nullptr, env);
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    QCoreApplication::processEvents();
    for (int frame = 0; frame < 24; ++frame) {
        now = now.addMSecs(step);
        sheet.tick();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        if (frame % 6 != 5)
            continue;
        QPaintDevice *store = sheet.backingStore()->paintDevice();
        QVERIFY(store && store->devType() == QInternal::Image);
        const QImage shown = static_cast<QImage *>(store)->convertToFormat(QImage::Format_RGB32);
        const QImage whole = sheet.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.size(), whole.size());
        int differing = 0;
        for (int y = 0; y < whole.height(); ++y) {
            const auto *a = reinterpret_cast<const QRgb *>(shown.constScanLine(y));
            const auto *b = reinterpret_cast<const QRgb *>(whole.constScanLine(y));
            for (int x = 0; x < whole.width(); ++x)
                differing += a[x] != b[x];
        }
        QCOMPARE(differing, 0);
    }
}

void RudeveruDrawingTest::renders()
{
    // build/tests/rudeveru, beside the test folders of the areas.
    QDir dir(QCoreApplication::applicationDirPath());
    while (dir.dirName() != u"tests"_s && dir.cdUp()) {
    }
    const QString folder = dir.filePath(u"rudeveru"_s);
    QDir().mkpath(folder);
    using Kind = RudeveruSheet::Phase::Kind;
    for (const bool dark : {false, true}) {
        ScopedAppearance look(dark);
        DuoPageRig rig;
        writeFile(
            rig.root() + u"/产品评审.md"_s,
            u"# 产品评审\n\n首页保留快捷入口，列表按时间分组，纪要支持图片和录音。周报每周五根据纪要和待办生成草稿。\n"_s
                .toUtf8());
        rig.duo->reload();
        for (const Kind kind : {Kind::idle, Kind::starting, Kind::listening, Kind::review, Kind::generating,
                                Kind::reveal, Kind::failed}) {
            InspirationRecorder recorder(600);
            RudeveruSheet::Environment env;
            env.frames = false;
            // A fixed clock poses the moving phases the same way on every
            // run, so pictures of two builds can be compared pixel by pixel.
            env.clock = [] { return QDateTime(QDate(2026, 12, 16), QTime(18, 0, 0, 321), QTimeZone::utc()); };
            const RudeveruSheet::Phase phase = kind == Kind::failed
                ? RudeveruSheet::Phase::failed(u"生成失败：大模型返回的内容太短，换个说法再试一次"_s)
                : RudeveruSheet::Phase{kind};
            RudeveruSheet sheet(rig.services->ai(), rig.articleSources(), *rig.duo, recorder, phase, false, nullptr,
                                env);
            sheet.show();
            QCoreApplication::processEvents();
            if (kind == Kind::failed)
                sheet.flow().setTranscript(RudeveruFlow::demoText);
            sheet.tick();
            const QImage picture = sheet.grab().toImage();
            QCOMPARE(picture.size() / picture.devicePixelRatio(), QSize(680, 600));
            QVERIFY(picture.save(folder + u"/rudeveru-"_s + phase.name() + (dark ? u"-dark.png"_s : u".png"_s)));
        }
    }
}

QTEST_MAIN(RudeveruDrawingTest)
#include "RudeveruDrawingTest.moc"
