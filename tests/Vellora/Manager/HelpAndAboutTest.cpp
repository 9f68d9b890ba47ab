/*
 * Tests the help page and the about card. The help tests compare the static card tables with the
 * widgets built from them, check the places the texts name, and scroll the page inside a real
 * manager window. The about tests build the card alone with a chosen address, and where needed a
 * hand-driven clock or a fake workspace, so that copying, mailing and hidden rows can be checked
 * without waiting or opening a mail program. The last test saves pictures and checks only that
 * they were written.
 */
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
#include <QScrollBar>
#include <QWheelEvent>
#include <QTest>

using namespace vellora;
using namespace Qt::StringLiterals;

namespace {

// The manager window at its default size, on the help page.
bool showHelp(test::ManagerRig &rig, ManagerRoot &root)
{
    // The overlay is closed first because a rig may serve several windows and its navigation
    // remembers the last state.
    rig.services->navigation.setShowSettings(false);
    rig.services->navigation.setTab(ManagerTab::help);
    root.resize(1060, 720);
    root.show();
    return QTest::qWaitForWindowExposed(&root);
}

} // namespace

// The help page's tables and the about card, and light and dark pictures of
// both and of the settings overlay for a person to look at.
class HelpAndAboutTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the tests, which read positions, texts and pictures straight after an
    // action and should not meet an animation halfway.
    void initTestCase() { Motion::setReduced(true); }
    void helpCardsHaveOneDividerFewerThanRows();
    void helpNamesPlacesThatExist();
    void helpScrollsToItsLastSection();
    void aboutVersionFallsBack();
    void copyShowsConfirmationForAMoment();
    void composeOpensAMailAddress();
    void aboutEndsAfterTheMailRowWithoutContactCode_data();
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
    // Rows per card, in the order of the titles above; a card added or moved in the table needs
    // both lists changed.
    const QList<int> sizes{5, 7, 5, 4, 7, 6, 6};
    for (int i = 0; i < cards.size(); ++i) {
        // A card's widget carries its title as object name, so the lookup also ties each widget to
        // its table entry.
        QWidget *card = help.widget()->findChild<QWidget *>(cards[i].title);
        QVERIFY2(card, qPrintable(cards[i].title));
        const auto keys = card->findChildren<ThemedLabel *>(u"key"_s);
        QCOMPARE(keys.size(), sizes[i]);
        // Dividers stand between rows and not after the last: five rows have four.
        QCOMPARE(card->findChildren<RowDivider *>().size(), sizes[i] - 1);
        for (int row = 0; row < keys.size(); ++row) {
            // The record button's symbol is drawn, not written.
            const QString key = cards[i].items[row].first;
            // Such a key becomes rich text with the symbol as an embedded picture, so its label
            // cannot equal the table's text; all other keys are compared word for word.
            if (key.contains(u'⌇')) {
                QCOMPARE(keys[row]->textFormat(), Qt::RichText);
                QVERIFY(keys[row]->text().contains(u"<img src=\"data:image/png"_s));
                QVERIFY(!keys[row]->text().contains(u'⌇'));
            } else {
                QCOMPARE(keys[row]->text(), key);
            }
        }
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
    // One string of all values and the offline text, so that a single search covers both. The keys
    // are not in it.
    const QString all = values.join(u'\n') + HelpView::offlineText();
    // Settings has no "外观" or "纪要存储" section; the hover menu switch is
    // under the ball and the minutes folder under general.
    QVERIFY(!all.contains(u"设置 › 外观"_s));
    QVERIFY(!all.contains(u"设置 › 纪要存储"_s));
    QVERIFY(all.contains(u"鼠标离开就收起。可在设置 › 小球里关掉"_s));
    QVERIFY(all.contains(u"每条一个文件夹；可在设置 › 通用里更改"_s));
    QVERIFY(!all.contains(u"⌘"_s));
    QVERIFY(all.contains(u"Ctrl+S 保存后显示排好版的预览，Ctrl+E 回到编辑"_s));
    // Four lines, one for each bullet the offline text is meant to have.
    QCOMPARE(HelpView::offlineText().split(u'\n').size(), 4);
    QVERIFY(HelpView::offlineText().startsWith(u"• 语音识别：用环境变量 VELLORA_ASR_COMMAND"_s));
}

void HelpAndAboutTest::helpScrollsToItsLastSection()
{
    // In the window at its default size, as a user meets it.
    test::ManagerRig rig;
    // The window refers to the rig's services, so the rig is declared first and destroyed last.
    ManagerRoot root(*rig.services);
    QVERIFY(showHelp(rig, root));
    auto *help = root.findChild<HelpView *>();
    QVERIFY(help && help->isVisible());
    QWidget *last = help->widget()->findChild<QWidget *>(u"离线使用"_s);
    QVERIFY(last);
    QScrollBar *bar = help->verticalScrollBar();
    // Moves the card's rectangle into viewport coordinates and asks for all of it to fit; a card
    // showing only its top edge does not count.
    const auto lastShown = [&] {
        const QRect shown(last->mapTo(help->viewport(), QPoint(0, 0)), last->size());
        return help->viewport()->rect().contains(shown);
    };
    // The section must start out of sight, or the loops below would end at once and prove nothing.
    QVERIFY(!lastShown());
    QVERIFY(bar->maximum() > 0);

    // The wheel, a notch at a time.
    for (int notch = 0; notch < 200 && !lastShown(); ++notch) {
        // An angle of -120 is one notch downwards. The limit of 200 notches ends the loop if the
        // page does not move, and the check after it then fails.
        const QPointF at = QPointF(help->viewport()->rect().center());
        QWheelEvent wheel(at, help->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(help->viewport(), &wheel);
    }
    QVERIFY(lastShown());

    // The keys: Home, then PageDown to the end; End in one go.
    QTest::keyClick(help, Qt::Key_Home);
    QCOMPARE(bar->value(), 0);
    for (int page = 0; page < 50 && !lastShown(); ++page)
        QTest::keyClick(help, Qt::Key_PageDown);
    QVERIFY(lastShown());
    // One page back must leave the end, which shows that the keys work upwards as well.
    QTest::keyClick(help, Qt::Key_PageUp);
    QVERIFY(bar->value() < bar->maximum());
    // Back to the top first, so that End has to cover the whole way by itself.
    QTest::keyClick(help, Qt::Key_Home);
    QTest::keyClick(help, Qt::Key_End);
    QVERIFY(lastShown());
}

void HelpAndAboutTest::aboutVersionFallsBack()
{
    // With no version given the built-in one is used; a given one is passed on unchanged.
    QCOMPARE(AboutCard::versionFrom(QString()), u"1.0.5"_s);
    QCOMPARE(AboutCard::versionFrom(u"2.1"_s), u"2.1"_s);
    QVERIFY(!AboutCard::version().isEmpty());
}

void HelpAndAboutTest::copyShowsConfirmationForAMoment()
{
    auto timers = std::make_unique<ManualTimerSource>();
    // The card takes ownership of the timers, so this pointer is good only while the card lives.
    ManualTimerSource *clock = timers.get();
    AboutCard card(u"team@lanxu.test"_s, std::move(timers));
    // Different text beforehand, so the address can only have got there through the click.
    QGuiApplication::clipboard()->setText(u"something else"_s);
    QCOMPARE(card.copyButton()->text(), u"复制"_s);
    card.copyButton()->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), u"team@lanxu.test"_s);
    QCOMPARE(card.copyButton()->text(), u"已复制"_s);
    // A second copy does not put the first one's turn back off.
    clock->advance(1.0);
    card.copyEmail();
    // The first copy was at 0 and the second at 1.0. At 1.49 the confirmation still shows and at
    // 1.51 it is gone, so it ends 1.5 seconds after the first copy, though the second is only 0.51
    // old.
    clock->advance(0.49);
    QCOMPARE(card.copyButton()->text(), u"已复制"_s);
    clock->advance(0.02);
    QCOMPARE(card.copyButton()->text(), u"复制"_s);
    QVERIFY(!card.copied());
}

void HelpAndAboutTest::composeOpensAMailAddress()
{
    // Must be in place before the click, so that the address is recorded in opened.
    ScopedFakeWorkspace workspace;
    AboutCard card(u"team@lanxu.test"_s, nullptr);
    card.composeButton()->click();
    QCOMPARE(workspace->opened.size(), 1);
    QCOMPARE(workspace->opened.first().scheme(), u"mailto"_s);
    QCOMPARE(workspace->opened.first().path(), u"team@lanxu.test"_s);
}

void HelpAndAboutTest::aboutEndsAfterTheMailRowWithoutContactCode_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QStringList>("rows");
    // The rows every card has; a dash stands for a divider.
    const QStringList top{u"header"_s, u"-"_s, u"版本"_s, u"-"_s, u"开发者"_s};
    QTest::newRow("with address") << u"team@lanxu.test"_s << top + QStringList{u"-"_s, u"邮箱"_s};
    // A build without an address hides the row and its divider.
    QTest::newRow("without address") << QString() << top;
    // Spaces alone count as no address.
    QTest::newRow("blank address") << u"  "_s << top;
}

void HelpAndAboutTest::aboutEndsAfterTheMailRowWithoutContactCode()
{
    // A contact code would change what follows the mail row, so the expected lists hold only
    // without one.
    if (AboutCard::contactCode())
        QSKIP("this build carries a contact code");
    QFETCH(QString, email);
    QFETCH(QStringList, rows);
    AboutCard card(email, nullptr);
    QLayout *content = card.contentLayout();
    QStringList kinds;
    // Turns the layout into words in order. Anything that is neither divider nor row is written as
    // header, so an unexpected widget shows up as a second header and fails the comparison.
    for (int i = 0; i < content->count(); ++i) {
        QWidget *widget = content->itemAt(i)->widget();
        if (qobject_cast<RowDivider *>(widget))
            kinds.append(u"-"_s);
        else if (auto *row = qobject_cast<SettingRow *>(widget))
            kinds.append(row->titleLabel()->text());
        else
            kinds.append(u"header"_s);
    }
    QCOMPARE(kinds, rows);
    // The copy button lives in the mail row, so it must be there exactly when that row is.
    QCOMPARE(card.copyButton() != nullptr, rows.endsWith(u"邮箱"_s));
    if (!card.copyButton()) {
        // Nothing is put on the clipboard for a row that is not there.
        QGuiApplication::clipboard()->setText(u"kept"_s);
        card.copyEmail();
        QCOMPARE(QGuiApplication::clipboard()->text(), u"kept"_s);
    }
}

void HelpAndAboutTest::renders()
{
    // Pictures for a person to look at, in the build folder's previews/.
    const QString folder = QDir::current().filePath(u"previews"_s);
    QVERIFY(QDir().mkpath(folder));
    test::ManagerRig rig;
    for (bool dark : {false, true}) {
        // Set before the widgets are built, and each round builds its own, so none carries colours
        // over from the other look.
        Appearance::setOverride(dark);
        const QString look = dark ? u"dark"_s : u"light"_s;

        ManagerRoot root(*rig.services);
        QVERIFY(showHelp(rig, root));
        QVERIFY(root.grab().save(folder + u"/manager-help-"_s + look + u".png"_s));
        // The same window is pictured again with the overlay on top.
        rig.services->navigation.setShowSettings(true);
        QVERIFY(root.grab().save(folder + u"/manager-settings-overlay-"_s + look + u".png"_s));
        rig.services->navigation.setShowSettings(false);
        root.hide();

        // The whole help page at once, as far as it scrolls.
        HelpView help;
        help.resize(840, 600);
        help.show();
        QVERIFY(QTest::qWaitForWindowExposed(&help));
        // Now as tall as its content needs at this width. The inner widget is grabbed, not the
        // scroll area, so the picture is not cut off at the viewport.
        help.resize(840, help.widget()->heightForWidth(840));
        QVERIFY(help.widget()->grab().save(folder + u"/help-page-"_s + look + u".png"_s));

        QWidget holder;
        // The card is pictured alone, so the holder paints the canvas colour that would otherwise
        // be missing behind it.
        holder.setAutoFillBackground(true);
        QPalette palette = holder.palette();
        palette.setColor(QPalette::Window, Theme::canvas().color());
        holder.setPalette(palette);
        auto *layout = new QVBoxLayout(&holder);
        layout->setContentsMargins(48, 40, 48, 40);
        layout->addWidget(new AboutCard);
        // heightForWidth gives -1 when the layout does not depend on width; the size hint's height
        // is used then.
        holder.resize(760, holder.heightForWidth(760) > 0 ? holder.heightForWidth(760) : holder.sizeHint().height());
        holder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&holder));
        QVERIFY(holder.grab().save(folder + u"/about-card-"_s + look + u".png"_s));
    }
    // The override belongs to the process and not to a widget, so it is cleared at the end.
    Appearance::setOverride(std::nullopt);
}

QTEST_MAIN(HelpAndAboutTest)
#include "HelpAndAboutTest.moc"
