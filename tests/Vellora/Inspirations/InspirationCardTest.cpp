/*
 * Exercises the card that shows and edits a single idea, along with the placeholder shown during
 * organising and the day header of the timeline. Most card tests build a card from one sample idea
 * and act on its fields, menus or state. The card reports through callbacks, which a small
 * recorder collects into lists and counters for the test to compare. The last test writes pictures
 * in both looks for a person to view.
 */
#include "aids/InspirationOrganizer.h"
#include "Inspirations/InspirationCard.h"
#include "Inspirations/OrganizingCard.h"
#include "Inspirations/TimelineDay.h"
#include "Platform/FakeWorkspace.h"
#include "Support/AppButton.h"
#include "Support/Appearance.h"
#include "Support/Theme.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace vellora;
using halvero::Inspiration;
using halvero::InspirationCategory;

namespace {

// Title, content and raw words all differ, so a test can tell which one was used. One tag contains
// a space, which the space-separated tags field cannot tell apart from two tags; the saving tests
// rely on that.
Inspiration idea()
{
    Inspiration item;
    item.id = u"i1"_s;
    item.created = QDateTime(QDate(2026, 3, 5), QTime(9, 41));
    item.title = u"周末的读书会"_s;
    item.content = u"把**读书会**改到周六上午，带上 `Kindle` 里的笔记。"_s;
    item.raw = u"嗯 那个读书会改到周六上午吧 带上笔记"_s;
    item.tags = {u"读书"_s, u"machine learning"_s};
    item.categoryID = u"life"_s;
    item.organizedBy = u"离线整理"_s;
    return item;
}

// Collects what a card reports. The callbacks hold a pointer to this object, so it must stay in
// place and outlive the card; the tests declare it first for that reason.
struct Saves {
    QList<InspirationCard::Saved> values;
    QList<std::optional<QString>> categories;
    int deletes = 0;
    int reorganizes = 0;
    InspirationCard::Callbacks callbacks()
    {
        return {[this](std::optional<QString> id) { categories.append(id); }, [this] { ++reorganizes; },
                [this] { ++deletes; },
                [this](QString t, QString c, QStringList tags, QString r) { values.append({t, c, tags, r}); }};
    }
};

std::unique_ptr<InspirationCard> makeCard(Saves &saves, Inspiration item = idea(),
                                          std::optional<QString> audio = std::nullopt)
{
    const auto &defaults = InspirationCategory::defaults();
    std::optional<InspirationCategory> category;
    // An id that no default has leaves the category empty, and the card is then built as for an
    // idea whose category is gone.
    for (const InspirationCategory &c : defaults)
        if (item.categoryID == c.id)
            category = c;
    auto card = std::make_unique<InspirationCard>(item, category, defaults, audio, false, saves.callbacks());
    // The card's height follows from its width, so it is asked for the height that fits 560.
    card->resize(560, card->heightForWidth(560));
    return card;
}

// Takes over the menu and deletes it, so callers must not use it again. Separators read as "—",
// which lets one list check both the entries and their grouping.
QStringList menuTexts(QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions())
        texts.append(action->isSeparator() ? u"—"_s : action->text());
    delete menu;
    return texts;
}

void render(QWidget &widget, const QString &name)
{
    const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(u"inspirations"_s);
    QDir().mkpath(folder);
    // Sized anew for each picture, because the quote and the editor change the height the card
    // needs.
    widget.resize(560, widget.heightForWidth(560));
    // Twenty units of margin on every side, then doubled: a card 560 wide gives an image (560 +
    // 40) * 2 = 1200 pixels wide.
    QImage image((widget.size() + QSize(40, 40)) * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Theme::canvas().color());
    QPainter painter(&image);
    // Only children are drawn, without the window background, so the canvas colour filled in above
    // stays visible around and behind the card.
    widget.render(&painter, QPoint(20, 20), QRegion(), QWidget::DrawChildren);
    painter.end();
    QVERIFY(image.save(folder + u'/' + name));
}

} // namespace

class InspirationCardTest : public QObject {
    Q_OBJECT

private slots:
    void tags_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("tags");
        // Spaces, ASCII and full-width commas and "、" all separate, and both forms of the hash are
        // dropped. The second 产品 goes as a duplicate, but "AI" and "ai" both stay, since letter
        // case counts.
        QTest::newRow("mixed separators") << u"#灵感, 产品，产品、AI ＃ai"_s
                                          << QStringList{u"灵感"_s, u"产品"_s, u"AI"_s, u"ai"_s};
        // The ideographic space is treated in two ways: inside a tag it is kept and does not
        // split, while at either end it is trimmed.
        QTest::newRow("ideographic space joins") << u"机器\u3000学习"_s << QStringList{u"机器\u3000学习"_s};
        QTest::newRow("ideographic space trimmed") << u"\u3000机器 \t"_s << QStringList{u"机器"_s};
        QTest::newRow("line feed splits") << u"一\n二"_s << QStringList{u"一"_s, u"二"_s};
        // Unlike the line feed, a carriage return neither splits nor gets trimmed.
        QTest::newRow("carriage return kept") << u"一\r"_s << QStringList{u"一\r"_s};
        QTest::newRow("blank") << u" ,，# "_s << QStringList{};
    }
    // Runs once per row of tags_data(), fetching the values by column name.
    void tags()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, tags);
        QCOMPARE(InspirationCard::cleanTags(text), tags);
    }

    void savingCleansEditedFields()
    {
        Saves saves;
        auto card = makeCard(saves);
        card->startEditing();
        QVERIFY(card->isEditing());
        QCOMPARE(card->tagsField()->text(), u"读书 machine learning"_s);
        // The sentence is longer than a title may be, so the fallback title has to be cut and end
        // in "…". The blanks around it show that the content is trimmed before it is saved and
        // before a title is made from it.
        const QString content = u"  这是一个很长很长的第一句话，用来看看标题会被截成什么样子。后面还有。\n"_s;
        // A title of blanks counts as empty, and the saved title is then derived from the content.
        card->titleField()->setText(u"   "_s);
        card->contentField()->setPlainText(content);
        card->tagsField()->setText(u"#灵感, 产品，产品、AI ＃ai"_s);
        card->rawField()->setPlainText(QString());
        card->save();
        QVERIFY(!card->isEditing());
        QCOMPARE(saves.values.size(), 1);
        const InspirationCard::Saved &saved = saves.values.first();
        QCOMPARE(saved.title, halvero::InspirationOrganizer::fallbackTitle(content.trimmed()));
        QVERIFY(saved.title.endsWith(u"…"_s));
        QCOMPARE(saved.content, content.trimmed());
        QCOMPARE(saved.tags, (QStringList{u"灵感"_s, u"产品"_s, u"AI"_s, u"ai"_s}));
        QCOMPARE(saved.raw, QString()); // the page keeps the stored words
    }

    void untouchedFieldsKeepTheIdeasValueOfNow()
    {
        Saves saves;
        auto card = makeCard(saves);
        card->startEditing();
        // Only the title is touched. On saving, the other fields must come from the idea the card
        // holds at that moment, not from the text loaded when editing began.
        card->titleField()->setText(u"新标题"_s);
        // A re-organisation finishes while the editor is open.
        Inspiration changed = idea();
        changed.content = u"整理后的内容"_s;
        changed.tags = {u"deep work"_s};
        // Replaces the idea under an open editor; from here the buffers and the idea differ on
        // purpose.
        card->setItem(changed, std::nullopt, InspirationCategory::defaults(), std::nullopt);
        QCOMPARE(card->contentField()->toPlainText(), idea().content); // the buffer stays
        card->save();
        QCOMPARE(saves.values.size(), 1);
        QCOMPARE(saves.values[0].title, u"新标题"_s);
        // The editor still showed the old content, but since nobody edited it, the reorganised
        // text wins. Saving the buffer here would undo the reorganisation.
        QCOMPARE(saves.values[0].content, u"整理后的内容"_s);
        QCOMPARE(saves.values[0].tags, QStringList{u"deep work"_s}); // a tag with a space stays whole
        QCOMPARE(saves.values[0].raw, idea().raw);
    }

    void blankContentCannotBeSaved()
    {
        Saves saves;
        auto card = makeCard(saves);
        card->startEditing();
        card->contentField()->setPlainText(u" \n\t\n"_s);
        QVERIFY(!card->saveButton()->isEnabled());
        // The shortcut does not go through the button, so the disabled button alone would not
        // prove that blank content is refused. The editor must also stay open.
        QTest::keyClick(card->contentField(), Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(saves.values.isEmpty());
        QVERIFY(card->isEditing());
        // Escape leaves the editor without reporting anything to save.
        QTest::keyClick(card->contentField(), Qt::Key_Escape);
        QVERIFY(!card->isEditing());
        QVERIFY(saves.values.isEmpty());
    }

    void editFromTheMenuReloadsTheBuffers()
    {
        Saves saves;
        auto card = makeCard(saves);
        card->startEditing();
        card->titleField()->setText(u"打了一半"_s);
        QMenu *menu = card->menuItems(nullptr);
        // The first entry is "编辑…". Choosing it while already editing starts over from the stored
        // idea, so the half-typed title is dropped.
        menu->actions().first()->trigger();
        delete menu;
        QCOMPARE(card->titleField()->text(), idea().title);
    }

    void menusAndCopy()
    {
        QTemporaryDir dir;
        Saves saves;
        auto plain = makeCard(saves);
        QCOMPARE(menuTexts(plain->menuItems(nullptr)),
                 (QStringList{u"编辑…"_s, u"拷贝内容"_s, u"用 AI 重新整理"_s, u"—"_s, u"删除"_s}));
        QVERIFY(!plain->audioChip());

        // Only a path: no file is created, and the card still offers the recording's chip and menu
        // entry.
        const QString audio = dir.filePath(u"i1.m4a"_s);
        auto recorded = makeCard(saves, idea(), audio);
        QMenu *menu = recorded->menuItems(nullptr);
        // With a recording the menu gains one entry after the first three, so the reorganise entry
        // keeps index 2 and delete stays last.
        QCOMPARE(menu->actions().at(3)->text(), u"在文件管理器中显示录音"_s);
        // In place before the entry is triggered, so the request to show the file is recorded here
        // and no real file manager opens.
        ScopedFakeWorkspace workspace;
        menu->actions().at(3)->trigger();
        QCOMPARE(workspace->revealed, (QList<QList<QUrl>>{{QUrl::fromLocalFile(audio)}}));
        menu->actions().at(2)->trigger();
        menu->actions().last()->trigger();
        delete menu;
        QCOMPARE(saves.reorganizes, 1);
        QCOMPARE(saves.deletes, 1);
        QVERIFY(recorded->audioChip());

        Inspiration untitled = idea();
        untitled.title.clear();
        // The line break stays even when the title is empty, so the copied text then begins with a
        // blank line.
        QCOMPARE(InspirationCard::copyText(untitled), u"\n"_s + untitled.content);
        plain->copyContent();
        QCOMPARE(QGuiApplication::clipboard()->text(), idea().title + u"\n"_s + idea().content);
    }

    void categoryMenu()
    {
        Saves saves;
        Inspiration lost = idea();
        // An id that matches no category: the label falls back to 未分类, yet that entry is not
        // checked either, because the idea still carries an id.
        lost.categoryID = u"gone"_s;
        auto card = makeCard(saves, lost);
        QCOMPARE(card->categoryLabel(), u"未分类"_s);
        QMenu *menu = card->categoryMenu(nullptr);
        for (QAction *action : menu->actions())
            QVERIFY(!action->data().toBool()); // nothing carries the check mark
        // The first entry reports the id of the first default category, and the last reports no id
        // at all, which is how a category is taken off an idea.
        menu->actions().first()->trigger();
        menu->actions().last()->trigger();
        delete menu;
        QCOMPARE(saves.categories, (QList<std::optional<QString>>{InspirationCategory::defaults()[0].id, std::nullopt}));
    }

    void actionsShowOnHoverOrWithTheQuote()
    {
        Saves saves;
        auto card = makeCard(saves);
        // isVisible() is false for any child of a hidden window, so without this the checks for a
        // visible group could not pass.
        card->show();
        QVERIFY(!card->actionGroup()->isVisible());
        card->setHover(true);
        QVERIFY(card->actionGroup()->isVisible());
        // The open quote keeps the actions on screen by itself, so they stay after the pointer
        // leaves.
        card->setShowRaw(true);
        card->setHover(false);
        QVERIFY(card->actionGroup()->isVisible());
        QVERIFY(card->rawQuote()->isVisible());
    }

    // Leaving the card, closing the quote and switching to the editor move
    // on the shared curve: the old state stays on screen for the moment of
    // the fade, then settles; nothing is left over the card.
    void fadesSettle()
    {
        Saves saves;
        auto card = makeCard(saves);
        card->show();
        QVERIFY(QTest::qWaitForWindowExposed(card.get()));
        card->setHover(true);
        // Gives the fade-in time to run before it is reversed, so the next check looks at a fade
        // that starts from the shown state.
        QTest::qWait(250);
        card->setHover(false);
        QVERIFY(card->actionGroup()->isVisible());
        // Retries until the fade is over, so the test is not tied to its exact length.
        QTRY_VERIFY(!card->actionGroup()->isVisible());
        card->setShowRaw(true);
        QTest::qWait(250);
        card->setShowRaw(false);
        QVERIFY(card->rawQuote()->isVisible());
        QTRY_VERIFY(!card->rawQuote()->isVisible());
        QVERIFY(!card->actionGroup()->isVisible());
        // Counts labels placed directly on the card, not those deeper inside it. There is one
        // right after the switch to the editor, the leftover of the fade, and none once it has
        // settled.
        const auto overlays = [&] { return card->findChildren<QLabel *>(Qt::FindDirectChildrenOnly).size(); };
        card->startEditing();
        QCOMPARE(overlays(), 1);
        QTRY_COMPARE(overlays(), 0);
        // With reduced motion the same changes must settle at once, so the checks below compare
        // directly and do not retry. It is switched back at the end so that later tests animate
        // again.
        Motion::setReduced(true);
        card->cancelEditing();
        card->setShowRaw(true);
        card->setShowRaw(false);
        QCOMPARE(overlays(), 0);
        QVERIFY(!card->rawQuote()->isVisible());
        Motion::setReduced(false);
    }

    void spinnerTurnsOnlyWhileShown()
    {
        OrganizingCard organizing(u"想法"_s);
        QVERIFY(!organizing.spinning());
        organizing.show();
        // Read straight after show() and hide(): the spinner must follow visibility itself,
        // without a turn of the event loop.
        QVERIFY(organizing.spinning());
        organizing.hide();
        QVERIFY(!organizing.spinning());
    }

    void dayHeader()
    {
        // A date in the past shows its bare day number, "5" and not "05", while the current date
        // shows 今天. The weekday is only checked for being present, not for its wording.
        TimelineDay fifth(QDateTime(QDate(2020, 1, 5), QTime(10, 0)));
        QCOMPARE(fifth.dayText(), u"5"_s);
        QVERIFY(!fifth.weekdayText().isEmpty());
        TimelineDay today(QDateTime::currentDateTime());
        QCOMPARE(today.dayText(), u"今天"_s);
        OrganizingCard organizing(QString(200, u'字'));
        // Two hundred characters do not fit, so the card must shorten them; the limit of 60 only
        // proves a clear cut, not an exact length.
        QVERIFY(organizing.shownRaw(300).size() < 60);
    }

    void pictures()
    {
        QTemporaryDir dir;
        for (const bool dark : {false, true}) {
            // Lasts for one pass of the loop, so each look ends before the next begins.
            ScopedAppearance look(dark);
            const QString suffix = dark ? u"-dark.png"_s : u"-light.png"_s;
            Saves saves;
            auto reading = makeCard(saves, idea(), dir.filePath(u"i1.m4a"_s));
            render(*reading, u"card-reading"_s + suffix);
            reading->setShowRaw(true);
            reading->setHover(true);
            render(*reading, u"card-raw"_s + suffix);
            // Quote and hover are switched off again, so the next picture shows the highlight
            // alone. One card walks through all the states, which makes the order of these calls
            // matter.
            reading->setShowRaw(false);
            reading->setHover(false);
            reading->setHighlighted(true);
            render(*reading, u"card-highlighted"_s + suffix);
            reading->startEditing();
            render(*reading, u"card-editing"_s + suffix);
            OrganizingCard organizing(u"下周想试试把早上的第一个小时留给写作，不看消息也不开会，看看一个月下来能写多少"_s);
            render(organizing, u"card-organizing"_s + suffix);
        }
    }
};

QTEST_MAIN(InspirationCardTest)
#include "InspirationCardTest.moc"
