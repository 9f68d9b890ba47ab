#include "Manager/AppServices.h"
#include "Manager/HelpView.h"
#include "Manager/ManagerRoot.h"
#include "ManagerRig.h"
#include "Platform/FakeWorkspace.h"
#include "Settings/AboutCard.h"
#include "Support/AppButton.h"
#include "Support/Appearance.h"
#include "Support/RowDivider.h"
#include "Support/SettingRow.h"
#include "Support/Theme.h"
#include "Support/ThemedLabel.h"
#include "Support/TimerSource.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLayout>
#include <QTest>

using namespace vellora;
using namespace Qt::StringLiterals;

// The help page's tables and the about card, and light and dark pictures of
// both and of the settings overlay for a person to look at.
class HelpAndAboutTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Motion::setReduced(true); }
    void helpCardsHaveOneDividerFewerThanRows();
    void helpNamesPlacesThatExist();
    void aboutVersionFallsBack();
    void copyShowsConfirmationForAMoment();
    void composeOpensAMailAddress();
    void aboutEndsAfterTheMailRowWithoutContactCode();
    void renders();
};

void HelpAndAboutTest::helpCardsHaveOneDividerFewerThanRows()
{
    HelpView help;
    const QList<HelpView::Card> cards = HelpView::cards();
    QStringList titles;
    for (const HelpView::Card &card : cards)
        titles.append(card.title);
    QCOMPARE(titles,
             (QStringList{u"怎么操作"_s, u"可以这样说"_s, u"会议纪要"_s, u"灵感日记"_s, u"Duo 笔记"_s, u"我的宇宙"_s,
                          u"小米蓝牙遥控器"_s}));
    const QList<int> sizes{5, 7, 5, 4, 7, 6, 6};
    for (int i = 0; i < cards.size(); ++i) {
        QWidget *card = help.widget()->findChild<QWidget *>(cards[i].title);
        QVERIFY2(card, qPrintable(cards[i].title));
        const auto keys = card->findChildren<ThemedLabel *>(u"key"_s);
        QCOMPARE(keys.size(), sizes[i]);
        QCOMPARE(card->findChildren<RowDivider *>().size(), sizes[i] - 1);
        for (int row = 0; row < keys.size(); ++row)
            QCOMPARE(keys[row]->text(), cards[i].items[row].first);
        // Keys can be selected; values cannot.
        QVERIFY(keys.first()->textInteractionFlags() & Qt::TextSelectableByMouse);
        const auto values = card->findChildren<ThemedLabel *>(u"value"_s);
        QVERIFY(!(values.first()->textInteractionFlags() & Qt::TextSelectableByMouse));
        QVERIFY(values.first()->alignment() & Qt::AlignRight);
    }
}

void HelpAndAboutTest::helpNamesPlacesThatExist()
{
    QStringList values;
    for (const HelpView::Card &card : HelpView::cards())
        for (const auto &[key, value] : card.items)
            values.append(value);
    const QString all = values.join(u'\n') + HelpView::offlineText();
    // Settings has no "外观" or "纪要存储" section; the hover menu switch is
    // under the ball and the minutes folder under general.
    QVERIFY(!all.contains(u"设置 › 外观"_s));
    QVERIFY(!all.contains(u"设置 › 纪要存储"_s));
    QVERIFY(all.contains(u"鼠标离开就收起。可在设置 › 小球里关掉"_s));
    QVERIFY(all.contains(u"每条一个文件夹；可在设置 › 通用里更改"_s));
    QVERIFY(!all.contains(u"⌘"_s));
    QVERIFY(all.contains(u"Ctrl+S 保存后显示排好版的预览，Ctrl+E 回到编辑"_s));
    QCOMPARE(HelpView::offlineText().split(u'\n').size(), 4);
    QVERIFY(HelpView::offlineText().startsWith(u"• 语音识别：用环境变量 VELLORA_ASR_COMMAND"_s));
}

void HelpAndAboutTest::aboutVersionFallsBack()
{
    QCOMPARE(AboutCard::versionFrom(QString()), u"1.0.5"_s);
    QCOMPARE(AboutCard::versionFrom(u"2.1"_s), u"2.1"_s);
    QVERIFY(!AboutCard::version().isEmpty());
}

void HelpAndAboutTest::copyShowsConfirmationForAMoment()
{
    auto timers = std::make_unique<ManualTimerSource>();
    ManualTimerSource *clock = timers.get();
    AboutCard card(std::move(timers));
    QGuiApplication::clipboard()->setText(u"something else"_s);
    QCOMPARE(card.copyButton()->text(), u"复制"_s);
    card.copyButton()->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), AboutCard::feedbackEmail());
    QCOMPARE(card.copyButton()->text(), u"已复制"_s);
    // A second copy does not put the first one's turn back off.
    clock->advance(1.0);
    card.copyEmail();
    clock->advance(0.49);
    QCOMPARE(card.copyButton()->text(), u"已复制"_s);
    clock->advance(0.02);
    QCOMPARE(card.copyButton()->text(), u"复制"_s);
    QVERIFY(!card.copied());
}

void HelpAndAboutTest::composeOpensAMailAddress()
{
    ScopedFakeWorkspace workspace;
    AboutCard card;
    card.composeButton()->click();
    QCOMPARE(workspace->opened.size(), 1);
    QCOMPARE(workspace->opened.first().scheme(), u"mailto"_s);
    QCOMPARE(workspace->opened.first().path(), AboutCard::feedbackEmail());
}

void HelpAndAboutTest::aboutEndsAfterTheMailRowWithoutContactCode()
{
    if (AboutCard::contactCode())
        QSKIP("this build carries a contact code");
    AboutCard card;
    QLayout *content = card.contentLayout();
    QStringList kinds;
    for (int i = 0; i < content->count(); ++i) {
        QWidget *widget = content->itemAt(i)->widget();
        if (qobject_cast<RowDivider *>(widget))
            kinds.append(u"-"_s);
        else if (auto *row = qobject_cast<SettingRow *>(widget))
            kinds.append(row->titleLabel()->text());
        else
            kinds.append(u"header"_s);
    }
    QCOMPARE(kinds, (QStringList{u"header"_s, u"-"_s, u"版本"_s, u"-"_s, u"开发者"_s, u"-"_s, u"邮箱"_s}));
}

void HelpAndAboutTest::renders()
{
    // Pictures for a person to look at, in the build folder's previews/.
    const QString folder = QDir::current().filePath(u"previews"_s);
    QVERIFY(QDir().mkpath(folder));
    test::ManagerRig rig;
    for (bool dark : {false, true}) {
        Appearance::setOverride(dark);
        const QString look = dark ? u"dark"_s : u"light"_s;

        ManagerRoot root(*rig.services);
        rig.services->navigation.setShowSettings(false);
        rig.services->navigation.setTab(ManagerTab::help);
        root.resize(1060, 720);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        QVERIFY(root.grab().save(folder + u"/manager-help-"_s + look + u".png"_s));
        rig.services->navigation.setShowSettings(true);
        QVERIFY(root.grab().save(folder + u"/manager-settings-overlay-"_s + look + u".png"_s));
        rig.services->navigation.setShowSettings(false);
        root.hide();

        // The whole help page at once, as far as it scrolls.
        HelpView help;
        help.resize(840, 600);
        help.show();
        QVERIFY(QTest::qWaitForWindowExposed(&help));
        help.resize(840, help.widget()->heightForWidth(840));
        QVERIFY(help.widget()->grab().save(folder + u"/help-page-"_s + look + u".png"_s));

        QWidget holder;
        holder.setAutoFillBackground(true);
        QPalette palette = holder.palette();
        palette.setColor(QPalette::Window, Theme::canvas().color());
        holder.setPalette(palette);
        auto *layout = new QVBoxLayout(&holder);
        layout->setContentsMargins(48, 40, 48, 40);
        layout->addWidget(new AboutCard);
        holder.resize(760, holder.heightForWidth(760) > 0 ? holder.heightForWidth(760) : holder.sizeHint().height());
        holder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&holder));
        QVERIFY(holder.grab().save(folder + u"/about-card-"_s + look + u".png"_s));
    }
    Appearance::setOverride(std::nullopt);
}

QTEST_MAIN(HelpAndAboutTest)
#include "HelpAndAboutTest.moc"
