/*
 * Exercises the notes page as a whole: creating, importing, searching, deleting, error alerts, a
 * long list, and pictures in light and dark. A test builds a NotesRig, usually puts a NotesView on
 * its services, acts on the page or the store, and compares what the store, the navigation and the
 * page report. The rig answers the file panels and holds the trash, so answers are set before an
 * import and deleted folders can be looked up afterwards. The clock, the remote focus and the
 * appearance override outlast a single test, so they are put back after use.
 */
#include "Notes/NotesView.h"
#include "Notes/MeetingLinkCard.h"
#include "Notes/MeetingPicker.h"
#include "Notes/NoteCard.h"
#include "Notes/NotesEmpty.h"
#include "Notes/QuickActions.h"
#include "NotesRig.h"
#include "Support/Appearance.h"
#include "Support/Fmt.h"
#include "Support/PageHeader.h"
#include "Support/RemoteFocus.h"
#include "Support/SearchField.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using namespace vellora;
using vellora::test::NotesRig;

namespace {

const QTimeZone zone("Asia/Shanghai");
const QDateTime now(QDate(2026, 3, 18), QTime(15, 0), zone);

// The file is closed, and so written out, when it goes out of scope, before an import reads it. A
// failed QVERIFY here leaves only this helper, not the calling test.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QStringList titles(const QList<NoteCard *> &cards)
{
    QStringList out;
    for (NoteCard *card : cards)
        out << card->note().meta.title;
    return out;
}

// Compares the whole caption; null when no button carries it.
QAbstractButton *button(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *b : box->buttons())
        if (b->text() == text)
            return b;
    return nullptr;
}

// An event handled in one pass may start work that only a later pass reaches, so one call is not
// enough. Four is a fixed number of passes, not a wait for the page to fall idle.
void settle()
{
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
}

QString looks()
{
    const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(u"notes"_s);
    QDir().mkpath(folder);
    return folder;
}

} // namespace

class NotesViewTest : public QObject {
    Q_OBJECT

private slots:
    // Sets local time to the zone of the test dates and freezes the clock at 15:00 on 18 March
    // 2026; captions such as 今天 and 2026年1月 depend on the day this gives.
    void initTestCase()
    {
        qputenv("TZ", "Asia/Shanghai");
        Fmt::setClock([] { return now; });
    }
    void cleanupTestCase() { Fmt::setClock({}); }

    void writeNoteOpensOrCreates();
    void newBlankOpensForEditing();
    void importsFromThePanel();
    void dropImportsMarkdownWithPicturesAndRecordings();
    void searchAndFilterKeepCards();
    void emptyStates();
    void deletionNeedsConfirmation();
    void failuresShowOneAlert();
    void longListBuildsCardsNearTheView();
    void render();
};

void NotesViewTest::writeNoteOpensOrCreates()
{
    NotesRig rig;
    EventFields f;
    f.title = u"周会"_s;
    f.start = now;
    f.end = now.addSecs(1800);
    const EventRef event = rig.store.addEvent(f);
    QCOMPARE(rig.notes->notes(*event).size(), 0);

    // With no record for the event yet, this creates one, names it after the event plus 纪要, and
    // opens it for editing.
    rig.services->navigation.writeNote(event);
    QCOMPARE(rig.notes->notes().size(), 1);
    const QString id = rig.notes->notes().first().id;
    QCOMPARE(rig.notes->notes().first().meta.title, u"周会纪要"_s);
    QCOMPARE(rig.services->navigation.openNoteID(), std::optional(id));
    QVERIFY(rig.services->navigation.editOpenNote());
    QCOMPARE(rig.notes->notes(*event).size(), 1);

    // Cleared first, so the id compared below can only come from the second call.
    rig.services->navigation.setOpenNoteID(std::nullopt);
    rig.services->navigation.writeNote(event); // the existing record, for reading
    QCOMPARE(rig.notes->notes().size(), 1);
    QCOMPARE(rig.services->navigation.openNoteID(), std::optional(id));
    QVERIFY(!rig.services->navigation.editOpenNote());
}

void NotesViewTest::newBlankOpensForEditing()
{
    NotesRig rig;
    NotesView view(rig.services->navigation, *rig.calendar, *rig.notes);
    view.resize(900, 700);
    view.findChildren<QuickActionTile *>().at(0)->click();
    QCOMPARE(rig.notes->notes().size(), 1);
    const halvero::MeetingNote note = rig.notes->notes().first();
    QCOMPARE(note.meta.title, u"未命名纪要"_s);
    QCOMPARE(rig.services->navigation.openNoteID(), std::optional(note.id));
    QVERIFY(rig.services->navigation.editOpenNote());
    QCOMPARE(view.visibleSections(), QStringList{u"今天"_s});
    QCOMPARE(view.header()->countCapsule()->count(), 1);
}

void NotesViewTest::importsFromThePanel()
{
    NotesRig rig;
    NotesView view(rig.services->navigation, *rig.calendar, *rig.notes);
    const QString in = rig.sandbox.folder(u"in"_s);
    writeFile(in + u"/一.md"_s, "# 一\n\n正文");
    writeFile(in + u"/二.md"_s, "# 二\n");

    rig.panels.openAnswers = {{QUrl::fromLocalFile(in + u"/一.md"_s)}};
    // True asks for Markdown files, false for recordings, as the two panel titles show.
    view.importFiles(true);
    QCOMPARE(rig.panels.openCalls.size(), 1);
    QCOMPARE(rig.panels.openCalls[0].title, u"选择 Markdown 文件，文中引用的本地图片会一并导入"_s);
    QVERIFY(rig.panels.openCalls[0].multiple);
    QVERIFY(rig.panels.openCalls[0].nameFilters.join(u' ').contains(u"*.markdown"_s));
    QCOMPARE(rig.services->navigation.openNoteID(), std::optional(rig.notes->notes().first().id));
    QVERIFY(!rig.services->navigation.editOpenNote());

    rig.services->navigation.setOpenNoteID(std::nullopt);
    rig.panels.openAnswers = {{QUrl::fromLocalFile(in + u"/一.md"_s), QUrl::fromLocalFile(in + u"/二.md"_s)}};
    view.importFiles(true);
    // One record from the first panel and two from the second: 一.md comes in again as a record of
    // its own.
    QCOMPARE(rig.notes->notes().size(), 3);
    QVERIFY(!rig.services->navigation.openNoteID()); // several: none opens

    view.importFiles(false); // cancelled
    QCOMPARE(rig.notes->notes().size(), 3);
    QCOMPARE(rig.panels.openCalls[2].title, u"选择会议录音，原始文件会复制保存"_s);
    QVERIFY(rig.panels.openCalls[2].nameFilters.join(u' ').contains(u"*.mov"_s));
}

void NotesViewTest::dropImportsMarkdownWithPicturesAndRecordings()
{
    NotesRig rig;
    NotesView view(rig.services->navigation, *rig.calendar, *rig.notes);
    const QString in = rig.sandbox.folder(u"in"_s);
    writeFile(in + u"/pic.png"_s, "png bytes");
    writeFile(in + u"/周会.md"_s, "# 周会\n\n![](pic.png)\n");
    writeFile(in + u"/笔记.TXT"_s, "纯文本");
    writeFile(in + u"/录音.MOV"_s, "movie");
    writeFile(in + u"/资料.pdf"_s, "%PDF");

    // The events keep only a pointer to this data, so it must outlive both.
    QMimeData mime;
    // Upper case suffixes count like lower case ones. The pdf and the folder itself make no
    // record, and pic.png is not dropped but comes in through 周会.md.
    mime.setUrls({QUrl::fromLocalFile(in + u"/周会.md"_s), QUrl::fromLocalFile(in + u"/笔记.TXT"_s),
                  QUrl::fromLocalFile(in + u"/录音.MOV"_s), QUrl::fromLocalFile(in + u"/资料.pdf"_s),
                  QUrl::fromLocalFile(in)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &enter);
    QVERIFY(view.dropping());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &drop);
    QVERIFY(!view.dropping());

    QStringList made;
    for (const halvero::MeetingNote &n : rig.notes->notes())
        made << n.meta.title;
    made.sort();
    // 笔记.TXT has no heading and takes its title from the file name, as the recording does.
    QCOMPARE(made, (QStringList{u"周会"_s, u"录音"_s, u"笔记"_s}));
    const auto meeting = std::find_if(rig.notes->notes().cbegin(), rig.notes->notes().cend(),
                                      [](const auto &n) { return n.meta.title == u"周会"_s; });
    QCOMPARE(meeting->images().size(), 1);
    // The picture link is rewritten to the copy in the record's own assets folder, which the next
    // check looks for on disk.
    QVERIFY(meeting->markdown.contains(u"](assets/pic.png)"_s));
    QVERIFY(QFileInfo::exists(rig.notes->repo().root() + u'/' + meeting->id + u"/assets/pic.png"_s));
    QVERIFY(!rig.services->navigation.openNoteID()); // a drop opens nothing
}

void NotesViewTest::searchAndFilterKeepCards()
{
    NotesRig rig;
    rig.notes->create(u"Q3 规划"_s, now.addSecs(-3600));
    const auto weekly = rig.notes->create(u"周会"_s, now.addDays(-2));
    rig.notes->update(weekly->id, false, [](halvero::MeetingNote &n) { n.meta.tags = {u"交付"_s}; });
    NotesView view(rig.services->navigation, *rig.calendar, *rig.notes);
    NoteCard *q3 = view.card(rig.notes->notes().first().id);
    QVERIFY(q3);

    // Typed into the field rather than set, so the path from the editor to the list is tested as
    // well.
    QTest::keyClicks(view.searchField()->editor(), u"q3"_s);
    QCOMPARE(titles(view.visibleCards()), QStringList{u"Q3 规划"_s});
    QCOMPARE(view.countLabel()->text(), u"1 条"_s);
    QCOMPARE(view.header()->countCapsule()->count(), 2); // the total stays
    view.setSearch(QString());
    QCOMPARE(titles(view.visibleCards()), (QStringList{u"Q3 规划"_s, u"周会"_s}));
    QCOMPARE(view.card(q3->note().id), q3); // the same card, shown again

    view.setFilter(NoteFilter::audio);
    QVERIFY(view.visibleCards().isEmpty());
    // The view itself is not shown, so isVisible() would be false; this asks only whether the
    // empty state is hidden within it.
    QVERIFY(view.emptyState()->isVisibleTo(&view));
    QCOMPARE(view.emptyState()->title(), u"没有找到相关纪要"_s);
}

void NotesViewTest::emptyStates()
{
    NotesRig rig;
    NotesView view(rig.services->navigation, *rig.calendar, *rig.notes);
    QCOMPARE(view.header()->countCapsule()->count(), 0);
    QCOMPARE(view.countLabel()->text(), u"0 条"_s);
    QCOMPARE(view.emptyState()->title(), u"还没有会议纪要"_s);
    // Blanks alone filter nothing out, yet the empty text treats them as a search.
    view.setSearch(u"   "_s);
    QCOMPARE(view.emptyState()->title(), u"没有找到相关纪要"_s);
}

void NotesViewTest::deletionNeedsConfirmation()
{
    NotesRig rig;
    const auto note = rig.notes->create(u"周会纪要"_s, now);
    NotesView view(rig.services->navigation, *rig.calendar, *rig.notes);
    view.show();

    // Returns with the dialog still open, which lets the test press its buttons.
    view.confirmDelete(*note);
    QMessageBox *box = view.deletionDialog();
    QVERIFY(box);
    QCOMPARE(box->text(), u"删除“周会纪要”？"_s);
    QCOMPARE(box->informativeText(), u"纪要文件夹（含图片和录音）会移到废纸篓，可以从文件管理器恢复。"_s);
    button(box, u"取消"_s)->click();
    QCOMPARE(rig.notes->notes().size(), 1);

    view.confirmDelete(*note);
    button(view.deletionDialog(), u"移到废纸篓"_s)->click();
    QVERIFY(rig.notes->notes().isEmpty());
    // The folder in the trash bears the record's id, and the rename below relies on that to put it
    // back under its old name.
    QCOMPARE(rig.sandbox.trashed(), QStringList{note->id});
    QVERIFY(!view.card(note->id));

    // Put back from the Trash, as the dialog invites: listed again the next
    // time the list is shown.
    QVERIFY(QDir().rename(rig.sandbox.trashPath(note->id), rig.notes->repo().root() + u'/' + note->id));
    view.hide();
    view.show();
    QCOMPARE(rig.notes->notes().size(), 1);
    QCOMPARE(rig.notes->notes().first().meta.title, u"周会纪要"_s);
    // The store has the record again at once, while the card may need a turn of the event loop.
    QTRY_VERIFY(view.card(note->id));
}

void NotesViewTest::failuresShowOneAlert()
{
    NotesRig rig;
    NotesView view(rig.services->navigation, *rig.calendar, *rig.notes);
    view.show();
    QVERIFY(view.handleDrop({})); // accepted, though nothing in it imports
    rig.notes->importMarkdown(rig.sandbox.folder(u"in"_s) + u"/missing.md"_s);
    QMessageBox *alert = view.errorAlert();
    QVERIFY(alert && alert->isVisible());
    QCOMPARE(alert->text(), u"操作失败"_s);
    QCOMPARE(alert->informativeText(), rig.notes->lastError());
    button(alert, u"好"_s)->click();
    QVERIFY(rig.notes->lastError().isEmpty());
    // The message is cleared at once, but the alert may go only later in the event loop.
    QTRY_VERIFY(!view.errorAlert());

    // A second failure must bring an alert again. This one is left open, so lastError stays set
    // for the page opened next.
    rig.notes->importMarkdown(rig.sandbox.folder(u"in"_s) + u"/missing.md"_s);
    QVERIFY(view.errorAlert() && view.errorAlert()->isVisible());

    // A message from before the page existed shows when it opens.
    NotesView later(rig.services->navigation, *rig.calendar, *rig.notes);
    later.show();
    QTRY_VERIFY(later.errorAlert() && later.errorAlert()->isVisible());
    QCOMPARE(later.errorAlert()->informativeText(), rig.notes->lastError());
}

// A long folder: only the cards around the visible part exist, they cover
// it without gaps in list order wherever the list is scrolled, a search
// reuses them, and the remote can walk past the cards built so far.
void NotesViewTest::longListBuildsCardsNearTheView()
{
    NotesRig rig;
    {
        // Records are written straight to disk, past rig.notes. Switching to another root and back
        // makes the store read the folder again.
        const NoteRepository repo(rig.root);
        // Titles are unique, so a card's place in the list can be found by title. Q3 is added
        // where i % 40 is 7, that is at 7, 47, 87 and 127, hence the four search results below.
        // Bodies of 0, 50 and 100 characters vary the cards, and steps of 11 hours spread the
        // dates over about 68 days.
        for (int i = 0; i < 150; ++i)
            repo.create(u"会议 %1"_s.arg(i) + (i % 40 == 7 ? u" Q3"_s : QString()), now.addSecs(-3600 * 11 * i),
                        std::nullopt, u"# 会议\n\n"_s + QString(i % 3 * 50, u'议'));
        rig.notes->changeRoot(rig.sandbox.folder(u"elsewhere"_s), false);
        rig.notes->changeRoot(rig.root, false);
    }
    QCOMPARE(rig.notes->notes().size(), 150);
    NotesView view(rig.services->navigation, *rig.calendar, *rig.notes);
    view.resize(960, 800);
    view.show();
    settle();
    QScrollBar *bar = view.scrollArea()->verticalScrollBar();
    QWidget *viewport = view.scrollArea()->viewport();

    // Checks the cards on show against the whole filtered list, and runs again after each jump of
    // the scroll bar. A QVERIFY that fails in here returns from the lambda only.
    const auto coversViewport = [&] {
        const QList<NoteCard *> cards = view.visibleCards();
        // Hidden cards are found too, so this bounds what was built, not only what is seen.
        QVERIFY(view.findChildren<NoteCard *>().size() < 80);
        QStringList expected;
        for (const halvero::MeetingNote &n : view.filtered())
            expected << n.meta.title;
        const QStringList shown = titles(cards);
        const qsizetype start = expected.indexOf(shown.first());
        QCOMPARE(expected.mid(start, shown.size()), shown); // a run of the list, in order
        // If the run does not start the list, its first card must reach the top edge or lie above
        // it, or there would be a gap.
        QVERIFY(start == 0 || cards.first()->mapTo(viewport, QPoint()).y() <= 0);
        // Starts one viewport above the visible part, so a first card that begins higher than that
        // fails the check in the loop.
        int covered = -viewport->height();
        for (NoteCard *card : cards) {
            const QRect r(card->mapTo(viewport, QPoint()), card->size());
            QVERIFY(r.top() > covered); // no overlap
            // QRect::bottom() is the last row inside the rectangle, top + height - 1. Cards that
            // touch therefore pass, and a viewport 600 high is covered once this reaches 599.
            covered = r.bottom();
            QCOMPARE(card->height(), card->heightForWidth(card->width()));
        }
        // At the very end the last card may stop short of the bottom edge.
        QVERIFY(covered >= viewport->height() - 1 || bar->value() == bar->maximum());
    };
    coversViewport();
    QCOMPARE(view.visibleCards().first()->note().meta.title, u"会议 0"_s);

    // Jumps down, up, to the end and back, so cards are needed on both sides of those already
    // built.
    for (const double at : {0.5, 0.2, 1.0, 0.7}) {
        bar->setValue(int(bar->maximum() * at));
        settle();
        coversViewport();
    }
    // At the end, the last card shows whole.
    bar->setValue(bar->maximum());
    settle();
    NoteCard *lastCard = view.visibleCards().last();
    QCOMPARE(lastCard->note().meta.title, u"会议 149"_s);
    QVERIFY(lastCard->mapTo(viewport, QPoint(0, lastCard->height())).y() <= viewport->height());

    // A keystroke keeps the cards it shows again.
    bar->setValue(0);
    settle();
    // 会议 0 does not match q3, so the search takes its card off the list; getting the same pointer
    // back shows that it was kept and not built anew.
    NoteCard *first = view.visibleCards().first();
    view.setSearch(u"q3"_s);
    QCOMPARE(view.visibleCards().size(), 4);
    view.setSearch(QString());
    QCOMPARE(view.visibleCards().first(), first);
    QCOMPARE(bar->value(), 0);

    // Walking the remote down the list builds the cards ahead.
    RemoteFocus::shared().setFocusedID(u"note."_s + first->note().id);
    for (int step = 0; step < 40; ++step) {
        // Only cards near the view exist, so events are let through after each step for the next
        // cards to be built before the focus moves on.
        RemoteFocus::shared().move(1, &view, std::nullopt);
        settle();
    }
    const QString focused = RemoteFocus::shared().focusedID().value_or(QString());
    QVERIFY2(focused.startsWith(u"note."_s), qPrintable(focused));
    NoteCard *reached = view.card(focused.mid(5));
    QVERIFY(reached && reached->isVisible());
    // Forty steps from index 0 reach 40 if each lands on the next note; 35 leaves room for a few
    // that do not.
    QVERIFY(view.filtered().indexOf(*rig.notes->note(focused.mid(5))) >= 35);
    QVERIFY(viewport->rect().intersects(QRect(reached->mapTo(viewport, QPoint()), reached->size())));
    RemoteFocus::shared().setFocusedID(std::nullopt);
    for (const bool dark : {false, true}) {
        Appearance::setOverride(dark);
        settle();
        QVERIFY(view.grab().save(looks() + (dark ? u"/list-scrolled-dark.png"_s : u"/list-scrolled-light.png"_s)));
    }
    Appearance::setOverride(std::nullopt);
}

// The pictures are saved for looking at and not compared; the checks cover saving, the captions
// and the number of picker rows.
void NotesViewTest::render()
{
    NotesRig rig;
    const auto add = [&](const QString &title, const QDateTime &date, const QString &body) {
        const auto n = rig.notes->create(title, date);
        rig.notes->update(n->id, false,
                          [&](halvero::MeetingNote &m) { m.markdown = u"# "_s + title + u"\n\n"_s + body; });
        return n->id;
    };
    add(u"下周评审"_s, now.addDays(3), u"评审新版首页的信息架构和纪要功能的范围。"_s);
    const QString today = add(
        u"Q3 规划"_s, now.addSecs(-7200),
        u"讨论了第三季度的目标、人员安排和交付节奏，确认先做纪要和待办两个功能，录音转写放到下个版本。"_s);
    rig.notes->update(today, false, [](halvero::MeetingNote &m) {
        m.meta.tags = {u"规划"_s, u"Q3"_s, u"产品"_s, u"交付"_s, u"人员"_s};
        m.meta.meeting = halvero::NoteMeetingLink{u"e"_s, {}, m.meta.date, {}, u"季度规划会"_s};
    });
    add(u"周会"_s, now.addDays(-3), u"- [x] 确认提测范围\n- [ ] 补齐性能测试用例"_s);
    add(u"客户电话"_s, now.addDays(-12), u"客户希望月底前看到试点数据。"_s);
    add(u"年初复盘"_s, now.addDays(-60), u"复盘按目标、结果、原因、下一步四段写。"_s);

    EventFields f;
    f.title = u"产品评审会"_s;
    f.start = now.addDays(1);
    f.end = f.start.addSecs(3600);
    f.location = u"3 号会议室"_s;
    f.calendar = rig.store.addCalendar({u"work"_s, u"工作"_s, QColor(u"#5B5BD6"_s), true, QString(), {}});
    const EventRef live = rig.store.addEvent(f);
    // Copies the calendar and location, then moves the event to yesterday. The record made from it
    // shares 过去 7 天 with the one from three days ago.
    EventFields past = f;
    past.title = u"周会"_s;
    past.start = now.addDays(-1);
    past.end = past.start.addSecs(1800);
    rig.notes->create(*rig.store.addEvent(past));
    rig.calendar->refreshStatus();

    for (const bool dark : {false, true}) {
        // Set before the widgets are built, so each pass builds them under its own scheme.
        Appearance::setOverride(dark);
        const QString suffix = dark ? u"-dark.png"_s : u"-light.png"_s;
        NotesView view(rig.services->navigation, *rig.calendar, *rig.notes);
        view.resize(960, 1500);
        view.show();
        settle();
        QVERIFY(view.grab().save(looks() + u"/list-groups"_s + suffix));
        QCOMPARE(view.visibleSections(),
                 (QStringList{u"即将"_s, u"今天"_s, u"过去 7 天"_s, u"过去 30 天"_s, u"2026年1月"_s}));
        view.setSearch(u"q3"_s);
        settle();
        QVERIFY(view.grab().save(looks() + u"/list-search"_s + suffix));
        view.setSearch(u"没有这个词"_s);
        settle();
        QVERIFY(view.grab().save(looks() + u"/list-search-empty"_s + suffix));

        MeetingPicker picker(*rig.calendar, *rig.notes, {});
        picker.show();
        QCoreApplication::processEvents();
        QVERIFY(picker.grab().save(looks() + u"/picker"_s + suffix));
        QCOMPARE(picker.rows().size(), 2);

        QWidget cards;
        auto *column = new QVBoxLayout(&cards);
        column->setContentsMargins(20, 20, 20, 20);
        halvero::NoteMeetingLink link = NoteStore::link(*live);
        column->addWidget(new MeetingLinkCard(*rig.notes, *rig.calendar, today, link, {}));
        // Names an event the calendar does not hold and drops the external id, so this card shows
        // a link whose event is gone. The card after it gets no link at all.
        halvero::NoteMeetingLink gone = link;
        gone.eventID = u"work/gone"_s;
        gone.externalID.reset();
        gone.calendarTitle = u"工作"_s;
        column->addWidget(new MeetingLinkCard(*rig.notes, *rig.calendar, today, gone, {}));
        column->addWidget(new MeetingLinkCard(*rig.notes, *rig.calendar, today, std::nullopt, {}));
        cards.resize(560, 200);
        cards.show();
        QCoreApplication::processEvents();
        QVERIFY(cards.grab().save(looks() + u"/link-cards"_s + suffix));
    }
    {
        // The last pass left the dark override on, so this picture is dark without setting it
        // again. A second rig gives a store with no records.
        NotesRig empty;
        NotesView view(empty.services->navigation, *empty.calendar, *empty.notes);
        view.resize(960, 700);
        view.show();
        settle();
        QVERIFY(view.grab().save(looks() + u"/list-empty-dark.png"_s));
    }
    Appearance::setOverride(std::nullopt);
}

QTEST_MAIN(NotesViewTest)
#include "NotesViewTest.moc"
