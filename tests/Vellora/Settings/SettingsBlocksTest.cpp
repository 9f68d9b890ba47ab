/*
 * Lays out settings cards, rows and dividers in real windows and checks the geometry: where a card
 * ends, whether long texts get the height they need, and where a row puts its control. Positions
 * are read once the window is exposed, as the layouts have run by then.
 */
#include "Support/RowDivider.h"
#include "Support/SettingRow.h"
#include "Settings/SettingsCard.h"
#include "Support/ThemedLabel.h"

#include <QLayout>
#include <QTest>

using namespace vellora;
using namespace Qt::StringLiterals;

// The settings cards' building blocks as laid out at a fixed width.
class SettingsBlocksTest : public QObject {
    Q_OBJECT
private slots:
    void cardWithoutFootnoteEndsWithItsContent();
    void longTextsWrapInsteadOfBeingCut();
    void rowKeepsItsControlAtTheRightEnd();
};

namespace {

QString longText()
{
    return u"对所有来源（本应用、日历 App、手机）创建的、设置了提醒的会议都有效，"_s.repeated(4);
}

// The height follows from the width where the widget supports that, otherwise from its size hint.
void layOut(QWidget &widget, int width)
{
    widget.resize(width, widget.heightForWidth(width) > 0 ? widget.heightForWidth(width) : widget.sizeHint().height());
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
}

} // namespace

void SettingsBlocksTest::cardWithoutFootnoteEndsWithItsContent()
{
    SettingsCard card(u"语音"_s);
    auto *row = new SettingRow(u"语音回复"_s, std::nullopt, new QWidget);
    card.addContent(row);
    layOut(card, 500);
    QVERIFY(!card.footnoteLabel());
    // Nothing follows the last row: the card's bottom is the row's bottom.
    QCOMPARE(row->mapTo(&card, QPoint(0, row->height())).y(), card.height());
    // Without a detail text the row stands at exactly its minimum height.
    QCOMPARE(row->height(), SettingRow::minimumHeight);

    SettingsCard noted(u"语音"_s, u"说明"_s);
    auto *other = new SettingRow(u"语音回复"_s, std::nullopt, new QWidget);
    noted.addContent(other);
    layOut(noted, 500);
    QVERIFY(noted.footnoteLabel());
    // With a note, the label starts at or below the row's bottom edge, so the two do not overlap.
    QVERIFY(noted.footnoteLabel()->geometry().top() >= other->mapTo(&noted, QPoint(0, other->height())).y());
}

void SettingsBlocksTest::longTextsWrapInsteadOfBeingCut()
{
    SettingsCard card(u"会议提醒"_s, longText());
    auto *row = new SettingRow(u"提醒声音"_s, longText(), new QWidget);
    card.addContent(row);
    layOut(card, 420);
    for (ThemedLabel *label : {card.footnoteLabel(), row->detailLabel()}) {
        QVERIFY(label->wordWrap());
        const int needed = label->heightForWidth(label->width());
        // Guards the next check, which a short text would pass without proving that anything
        // wrapped.
        QVERIFY2(needed > label->fontMetrics().height() * 2, "the text takes several lines");
        QVERIFY(label->height() >= needed);
    }
}

void SettingsBlocksTest::rowKeepsItsControlAtTheRightEnd()
{
    QWidget holder;
    auto *layout = new QVBoxLayout(&holder);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *control = new QWidget;
    control->setFixedSize(40, 20);
    auto *row = new SettingRow(u"版本"_s, std::nullopt, control);
    layout->addWidget(row);
    layout->addWidget(new RowDivider);
    holder.resize(400, 80);
    holder.show();
    QVERIFY(QTest::qWaitForWindowExposed(&holder));
    // QRect::right() is left plus width minus one, so a control flush with the end of a row 400
    // wide gives 399.
    QCOMPARE(control->geometry().right(), 399);
    // One pixel of slack covers the rounding when heights are halved.
    QVERIFY(qAbs(control->geometry().center().y() - row->height() / 2) <= 1);
    auto *divider = holder.findChild<RowDivider *>();
    QCOMPARE(divider->height(), 1);
    QCOMPARE(divider->width(), 400);
}

QTEST_MAIN(SettingsBlocksTest)
#include "SettingsBlocksTest.moc"
