/*
 * Builds the shared controls and checks them from outside: sizes through hints and geometry,
 * colours through pixels of rendered images, and behaviour through synthetic events and short
 * waits. Sheet lays out many of them together for a light and a dark picture, which are saved
 * beside the test program for a person to look at. The theme's colours follow an appearance
 * override that tests set before rendering and cleanup removes. render, renderBare and near are
 * the helpers behind the pixel checks.
 */
#include "Support/AppButton.h"
#include "Support/Appearance.h"
#include "Support/CardSurface.h"
#include "Support/Chip.h"
#include "Support/ContinuousCorners.h"
#include "Support/FilterChip.h"
#include "Support/IconButton.h"
#include "Support/PageHeader.h"
#include "Support/SearchField.h"
#include "Support/SectionLabel.h"
#include "Support/Spinner.h"
#include "Support/Theme.h"
#include "Support/ThemedLabel.h"

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

using namespace vellora;
using namespace Qt::StringLiterals;

namespace {

// A page-coloured sheet holding one of each control.
class Sheet : public QWidget {
public:
    Sheet()
    {
        setFixedWidth(560);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(20, 20, 20, 20);
        column->setSpacing(14);

        auto *search = new SearchField(u"搜索会议"_s, 200);
        // A count of 0 is passed here and none in the next header, so the picture shows both
        // forms.
        column->addWidget(new PageHeader(u"会议日程"_s, 0, u"本周 3 场会议"_s, search));
        column->addWidget(new PageHeader(u"待办清单"_s));
        column->addWidget(new SectionLabel(u"今天"_s));

        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        buttons->addWidget(new AppButton(u"新建会议"_s, true));
        buttons->addWidget(new AppButton(u"取消"_s));
        auto *small = new AppButton(u"小按钮"_s);
        small->setControlSize(ControlSize::small);
        buttons->addWidget(small, 0, Qt::AlignVCenter);
        auto *disabled = new AppButton(u"不可用"_s, true);
        disabled->setEnabled(false);
        buttons->addWidget(disabled);
        buttons->addWidget(new IconButton(u"pencil"_s, u"编辑"_s, Theme::text2()));
        hovered = new IconButton(u"trash"_s, u"删除"_s, Theme::negative());
        buttons->addWidget(hovered);
        buttons->addStretch(1);
        column->addLayout(buttons);

        auto *chips = new QHBoxLayout;
        chips->setSpacing(8);
        chips->addWidget(new Chip(u"工作"_s, u"calendar"_s, Theme::text2()));
        chips->addWidget(new Chip(u"没有图标"_s, std::nullopt, Theme::positive()));
        auto *longChip = new Chip(u"一段很长很长很长很长很长的标签文字"_s, std::nullopt, Theme::text2());
        // Narrower than its text, to show what a chip does when it runs out of room.
        longChip->setFixedWidth(120);
        chips->addWidget(longChip);
        chips->addStretch(1);
        column->addLayout(chips);

        auto *cards = new QHBoxLayout;
        // The hover look is set by hand, so both states of the card appear in one picture without
        // a pointer.
        for (bool hover : {false, true}) {
            auto *card = new CardFrame(12);
            card->setHover(hover);
            card->setFixedSize(200, 70);
            auto *inside = new QVBoxLayout(card);
            inside->setContentsMargins(12, 10, 12, 10);
            inside->addWidget(new SectionLabel(hover ? u"悬停的卡片"_s : u"卡片"_s));
            cards->addWidget(card);
        }
        cards->addStretch(1);
        column->addLayout(cards);
    }

    // Kept so that snapshots can send it an enter event; the widget itself belongs to the sheet.
    IconButton *hovered;

protected:
    // Fills with the theme's colour at the time of painting, so the ground follows the light or
    // dark override.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Theme::canvas().color()); }
};

QColor pixel(const QImage &image, int x, int y)
{
    return image.pixelColor(x, y);
}

// Compares red, green and blue separately and ignores alpha. With the default tolerance 250
// matches 253 but not 254, which leaves room for rounding when colours are blended.
bool near(const QColor &a, const QColor &b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

// Unlike renderBare, grab() includes the widget's own background.
QImage render(QWidget &widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Only what the widget paints, on a transparent ground.
QImage renderBare(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Without DrawWindowBackground the pixels a widget does not paint keep alpha 0, which the
    // hover test relies on.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

class SharedControlsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test and data row; the override is static and would otherwise carry over
    // into the next one.
    void cleanup() { Appearance::setOverride(std::nullopt); }

    void snapshots_data();
    void snapshots();
    void buttonMetrics_data();
    void buttonMetrics();
    void buttonLooks_data();
    void buttonLooks();
    void iconButtonHover();
    void chipAndHeader();
    void searchFieldClears();
    void cardFills();
    void continuousCorners();
    void wrappedLabelHeightsFollowChanges();
    void filterChipWidthAndCount();
    void spinnerTurnsOnlyWhileShownAndMoving();
};

void SharedControlsTest::snapshots_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void SharedControlsTest::snapshots()
{
    QFETCH(bool, dark);
    Appearance::setOverride(dark);
    Sheet sheet;
    sheet.adjustSize();
    sheet.show();
    // No real pointer is involved: the event goes straight to the button so that it is drawn
    // hovered.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(sheet.hovered, &enter);
    const QImage image = render(sheet);
    QVERIFY(!image.isNull());
    // The point (2, 2) lies within the sheet's margin of 20, where only the ground is painted.
    QVERIFY(near(pixel(image, 2, 2), Theme::canvas().resolved(dark)));
    const QString folder = QCoreApplication::applicationDirPath() + u"/previews"_s;
    QDir().mkpath(folder);
    const QString file = folder + (dark ? u"/shared-controls-dark.png"_s : u"/shared-controls-light.png"_s);
    QVERIFY(image.save(file));
    // Prints the path so that the picture can be found and opened.
    qInfo("%s", qPrintable(file));
}

// Four sizes share two sets of metrics: mini goes with small, and regular with large. The enum
// value travels as an int and is cast back in the test.
void SharedControlsTest::buttonMetrics_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("fontSize");
    QTest::addColumn<int>("padding");

    QTest::newRow("mini") << int(ControlSize::mini) << 26 << 12 << 10;
    QTest::newRow("small") << int(ControlSize::small) << 26 << 12 << 10;
    QTest::newRow("regular") << int(ControlSize::regular) << 32 << 13 << 14;
    QTest::newRow("large") << int(ControlSize::large) << 32 << 13 << 14;
}

void SharedControlsTest::buttonMetrics()
{
    QFETCH(int, size);
    QFETCH(int, height);
    QFETCH(int, fontSize);
    QFETCH(int, padding);
    AppButton button(u"保存"_s);
    button.setControlSize(ControlSize(size));
    const AppButtonStyle style = button.buttonStyle();
    QCOMPARE(button.sizeHint().height(), height);
    QCOMPARE(style.font().pixelSize(), fontSize);
    QCOMPARE(style.horizontalPadding(), double(padding));
    // The label is measured here because its width depends on the fonts installed.
    const double label = QFontMetricsF(style.font()).horizontalAdvance(u"保存"_s);
    // Padding counts on both sides and the sum is rounded up: a label of 24.4 with padding 10
    // gives 44.4, so 45.
    QCOMPARE(button.sizeHint().width(), int(std::ceil(label + 2 * padding)));
}

void SharedControlsTest::buttonLooks_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void SharedControlsTest::buttonLooks()
{
    QFETCH(bool, dark);
    Appearance::setOverride(dark);
    // When the first flag is false the second no longer matters as it does in the next line: the
    // result is 0.45, not 0.75.
    QCOMPARE(AppButtonStyle::opacity(false, true), 0.45);
    QCOMPARE(AppButtonStyle::opacity(true, true), 0.75);
    QCOMPARE(AppButtonStyle::opacity(true, false), 1.0);

    AppButton prominent(u"新建会议"_s, true);
    // The button is never shown or laid out, so it has to be given its natural size before it is
    // drawn.
    prominent.resize(prominent.sizeHint());
    const QImage filled = render(prominent);
    const int mid = filled.height() / 2;
    // Filled edge to edge with the text colour, no border.
    QVERIFY(near(pixel(filled, filled.width() / 2, 0), Theme::text().resolved(dark)));
    // Four pixels in at mid-height is clear of the rounded corners and still within the padding of
    // 14, so no glyph is hit.
    QVERIFY(near(pixel(filled, 4, mid), Theme::text().resolved(dark)));

    AppButton plain(u"取消"_s);
    plain.resize(plain.sizeHint());
    const QImage outlined = render(plain);
    // The top row holds the border, checked with twice the usual tolerance; the fill is sampled
    // further in, left of the label.
    QVERIFY(near(pixel(outlined, outlined.width() / 2, 0), Theme::cardBorder().resolved(dark), 6));
    QVERIFY(near(pixel(outlined, 4, outlined.height() / 2), Theme::surface().resolved(dark)));
}

void SharedControlsTest::iconButtonHover()
{
    IconButton button(u"pencil"_s, u"编辑"_s, Theme::text2());
    QCOMPARE(button.size(), QSize(28, 28));
    QCOMPARE(button.toolTip(), u"编辑"_s);
    // At the left side of the 28 pixel button, clear of the icon in the middle. It must be fully
    // transparent until the pointer enters, and take the raised colour after that.
    QCOMPARE(pixel(renderBare(button), 3, 14).alpha(), 0);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&button, &enter);
    QVERIFY(button.hover());
    QVERIFY(near(pixel(renderBare(button), 3, 14), Theme::raised().color()));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    QVERIFY(!button.hover());
}

void SharedControlsTest::chipAndHeader()
{
    Chip plain(u"工作"_s, std::nullopt, Theme::text2());
    Chip withIcon(u"工作"_s, u"calendar"_s, Theme::text2());
    QCOMPARE(plain.sizeHint().height(), 22);
    QVERIFY(withIcon.sizeHint().width() > plain.sizeHint().width());
    Chip longChip(u"一段很长很长很长很长很长的标签文字"_s, std::nullopt, Theme::text2());
    // Too narrow for the text, yet the height must stay 22: a chip does not wrap onto a second
    // line.
    longChip.setFixedWidth(80);
    QCOMPARE(longChip.height(), 22);

    // A count of zero is still a count and gets its capsule; only leaving the argument out, as for
    // the other header, gives none.
    PageHeader zero(u"会议日程"_s, 0);
    QVERIFY(zero.countCapsule());
    QCOMPARE(zero.countCapsule()->count(), 0);
    QCOMPARE(zero.countCapsule()->height(), 18);
    QVERIFY(!zero.subtitleLabel());
    PageHeader bare(u"会议日程"_s);
    QVERIFY(!bare.countCapsule());
    QCOMPARE(bare.titleLabel()->font().pixelSize(), 22);
}

void SharedControlsTest::searchFieldClears()
{
    SearchField field(u"搜索"_s, 220);
    QCOMPARE(field.size(), QSize(220, 30));
    // Children of a window that is not shown report isVisible() as false, so the checks on the
    // clear button need this.
    field.show();
    QVERIFY(!field.clearButton()->isVisible());
    QCOMPARE(field.editor()->placeholderText(), u"搜索"_s);
    QTest::keyClicks(field.editor(), u"standup"_s);
    QCOMPARE(field.text(), u"standup"_s);
    QVERIFY(field.clearButton()->isVisible());
    // The click empties the text, and the button then hides itself as there is nothing left to
    // clear.
    QTest::mouseClick(field.clearButton(), Qt::LeftButton);
    QCOMPARE(field.text(), QString());
    QVERIFY(!field.clearButton()->isVisible());
}

void SharedControlsTest::cardFills()
{
    for (bool dark : {false, true}) {
        Appearance::setOverride(dark);
        for (bool hover : {false, true}) {
            QImage image(100, 60, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            {
                // The inner scope ends the painter before the image is read. The border is painted
                // second, on top of the fill.
                QPainter painter(&image);
                Card::paintBackground(painter, QRectF(image.rect()), 12, hover);
                Card::paintBorder(painter, QRectF(image.rect()), 12);
            }
            const DynamicColor fill = hover ? Theme::cardHover() : Theme::card();
            QVERIFY(near(pixel(image, 50, 30), fill.resolved(dark)));
            QVERIFY(near(pixel(image, 50, 0), Theme::cardBorder().resolved(dark), 6));
            QCOMPARE(pixel(image, 0, 0).alpha(), 0); // rounded corner
        }
    }
}

void SharedControlsTest::continuousCorners()
{
    const QRectF rect(10, 20, 100, 40);
    const QPainterPath path = continuousRoundedRect(rect, 8);
    QCOMPARE(path.boundingRect(), rect);
    QVERIFY(path.contains(rect.center()));
    // Half a pixel in from the corner at (10, 20) lies outside the curve.
    QVERIFY(!path.contains(QPointF(10.5, 20.5)));
    // By 13 units along the top, well past the radius of 8, the curve must be almost flat: a point
    // only 0.2 below the edge is already inside.
    QVERIFY(path.contains(QPointF(10 + 13, 20.2)));
    QPainterPath circular;
    circular.addRoundedRect(rect, 8, 8);
    // Without this, a plain rounded rectangle could pass the checks above.
    QVERIFY(path != circular);
    // Too small for the long corner: an ordinary capsule.
    const QPainterPath capsule = continuousRoundedRect(QRectF(0, 0, 40, 18), 9);
    QCOMPARE(capsule.boundingRect(), QRectF(0, 0, 40, 18));
    QVERIFY(capsule.contains(QPointF(20, 9)));
    QVERIFY(!capsule.contains(QPointF(0.5, 0.5)));
}

// A wrapped label remembers the heights it gave; each change that moves
// the text must still give what a plain label says.
void SharedControlsTest::wrappedLabelHeightsFollowChanges()
{
    ThemedLabel themed(u"一段会换行的说明文字，足够长，窄的时候要占好几行才放得下"_s, Theme::caption(), Theme::text3());
    QLabel plain(themed.text());
    plain.setFont(themed.font());
    for (QLabel *label : {static_cast<QLabel *>(&themed), &plain})
        label->setWordWrap(true);
    const auto agree = [&](const char *step) {
        // The widths go up and come back, so 120 and 60 are asked for a second time, when a
        // remembered height may be used.
        for (int width : {60, 120, 400, 120, 60})
            QVERIFY2(themed.heightForWidth(width) == plain.heightForWidth(width),
                     qPrintable(QString::fromLatin1(step) + u" at "_s + QString::number(width)));
    };
    agree("first");
    // Makes sure that the text really wraps differently at these widths; with equal heights the
    // comparison would prove little.
    QVERIFY(themed.heightForWidth(60) > themed.heightForWidth(400));
    // Text, font, contents margins, margin and indent each affect the height. The changes add up
    // from one step to the next, and the last replaces the long text with a short one.
    const std::function<void(QLabel *)> changes[] = {
        [](QLabel *l) { l->setText(l->text() + l->text()); },
        [](QLabel *l) { l->setFont(Theme::font(20)); },
        [](QLabel *l) { l->setContentsMargins(10, 6, 30, 6); },
        [](QLabel *l) { l->setMargin(5); },
        [](QLabel *l) { l->setIndent(24); },
        [](QLabel *l) { l->setText(u"短"_s); },
    };
    for (const auto &change : changes) {
        // The plain label gets the same change, so it stays a valid reference for the themed one.
        change(&themed);
        change(&plain);
        agree("after a change");
    }
}

// Choosing a chip must not move the row, and a count below the page's
// minimum takes no room.
void SharedControlsTest::filterChipWidthAndCount()
{
    FilterChip chip(u"全部 notes"_s);
    chip.setState(false, 0);
    const int bare = chip.width();
    chip.setState(true, 0);
    // Chosen or not, the chip keeps its width, both without a count and, further down, with one.
    QCOMPARE(chip.width(), bare);
    chip.setState(false, 12);
    const int counted = chip.width();
    QVERIFY(counted > bare);
    chip.setState(true, 12);
    QCOMPARE(chip.width(), counted);

    FilterChip::Style always;
    // With the default style a count of 0 takes no room; lowering the minimum to 0 makes it
    // appear.
    always.minimumCount = 0;
    FilterChip zero(u"全部 notes"_s, always);
    zero.setState(true, 0);
    // Being chosen does not widen a chip, as shown above, so the extra width can only come from
    // the zero.
    QVERIFY(zero.width() > bare);
}

void SharedControlsTest::spinnerTurnsOnlyWhileShownAndMoving()
{
    // Frames of 5 ms let the waits stay short: 30 ms would be time for about six steps.
    Spinner spinner({.side = 16, .frameMs = 5, .stepDegrees = 24, .startDegrees = 0});
    QCOMPARE(spinner.size(), QSize(16, 16));
    QTest::qWait(30);
    // Not shown yet, so the angle must still be the starting one.
    QCOMPARE(spinner.angle(), 0);

    spinner.show();
    QTRY_VERIFY(spinner.angle() != 0);
    // The angle moves in whole steps, and since 15 steps of 24 make 360, it stays a multiple of 24
    // after a full turn as well.
    QCOMPARE(spinner.angle() % 24, 0);

    spinner.hide();
    const int stopped = spinner.angle();
    QTest::qWait(30);
    // Hiding stops the turning but keeps the angle reached; it is not reset to the start.
    QCOMPARE(spinner.angle(), stopped);

    // With motion reduced, even a visible spinner stands still. The setting is static, so it is
    // switched back at the end.
    Motion::setReduced(true);
    spinner.show();
    QTest::qWait(30);
    QCOMPARE(spinner.angle(), stopped);
    Motion::setReduced(false);
}

QTEST_MAIN(SharedControlsTest)
#include "SharedControlsTest.moc"
