#include "TodosRig.h"

#include "Support/Fmt.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace vellora;
using vellora::test::TodosRig;

class TodoRecognitionTest : public QObject {
    Q_OBJECT

private slots:
    void sentenceSplitsIntoDraftsByTheRules();
    void modelDraftsCarryTheModelName();
    void confirmingStoresThePickedDrafts();
    void importDatesFromTheMeeting();
    void importSkipsLinesChangedMeanwhile();
};

void TodoRecognitionTest::sentenceSplitsIntoDraftsByTheRules()
{
    TodosRig rig;
    QCOMPARE(rig.recognize(u"明天下午3点前提交报告；财务周五前把报销单发我"_s), 2);
    QCOMPARE(rig.store->draftSource(), u"离线规则"_s);
    const QList<TodoDraft> drafts = rig.store->drafts();
    QCOMPARE(drafts[0].owner, TodoOwner::me);
    QVERIFY(drafts[0].due && drafts[0].dueHasTime);
    QCOMPARE(drafts[1].owner, TodoOwner::others);
    QCOMPARE(drafts[1].assignee, std::optional(u"财务"_s));
    QVERIFY(drafts[1].due);
    QVERIFY(rig.store->items().isEmpty()); // drafts are not to-dos yet
}

void TodoRecognitionTest::modelDraftsCarryTheModelName()
{
    TodosRig rig(TodosRig::Models::loopback);
    rig.model.settings().setLlmModel(u"DeepSeek-Chat"_s);
    rig.model.server.answerContent(uR"({"todos":[{"title":"发周报","owner":"me"}]})"_s);
    QCOMPARE(rig.recognize(u"发周报"_s), 1);
    // The label is not the raw setting: "DeepSeek-Chat" was configured, and the drafts are marked
    // "DeepSeek".
    QCOMPARE(rig.store->draftSource(), u"DeepSeek"_s);
}

void TodoRecognitionTest::confirmingStoresThePickedDrafts()
{
    TodosRig rig;
    QCOMPARE(rig.recognize(u"明天下午3点前提交报告；财务周五前把报销单发我"_s), 2);
    const TodoDraft second = rig.store->drafts()[1];
    // Confirming settles the whole list: the picked draft becomes an item and the unpicked first
    // one is dropped, not kept for later.
    rig.store->confirmDrafts({second.id});
    QVERIFY(rig.store->drafts().isEmpty());
    QCOMPARE(rig.store->draftSource(), u"离线规则"_s);
    QCOMPARE(rig.store->items().size(), 1);
    const TodoItem made = rig.store->items().first();
    QVERIFY(made.id != second.id.toString(QUuid::WithoutBraces));
    QCOMPARE(made.title, second.title);
    QCOMPARE(made.assignee, second.assignee);
    QCOMPARE(made.created, rig.clock);
    QVERIFY(!made.done && !made.source);
    QCOMPARE(rig.savedTodos().size(), 1);

    // Confirming nothing stores nothing and still clears the drafts.
    QCOMPARE(rig.recognize(u"周五前交周报"_s), 1);
    rig.store->confirmDrafts({});
    QVERIFY(rig.store->drafts().isEmpty());
    QCOMPARE(rig.store->items().size(), 1);
}

// A Monday meeting's "明天" is its Tuesday, whenever the import runs; the
// to-dos come in line order at the top, named after the record.
void TodoRecognitionTest::importDatesFromTheMeeting()
{
    TodosRig rig;
    const QDateTime monday = *Fmt::cal().date(2026, 3, 2, 10, 0); // a Monday
    const MeetingNote note =
        rig.addNote(u"评审会"_s, monday, u"# 评审\n\n- [ ] 整理评审意见\n- [x] 订会议室\n- [ ] 明天发交互稿\n"_s);
    QCOMPARE(rig.importTasks(note.id), 2);
    const QList<TodoItem> items = rig.store->items();
    QCOMPARE(items[0].source->text, u"整理评审意见"_s);
    QCOMPARE(items[1].source->text, u"明天发交互稿"_s);
    QCOMPARE(items[1].source->noteTitle, u"评审会"_s);
    QCOMPARE(items[1].source->noteID, note.id);
    QVERIFY(items[1].due);
    // Only the day is compared: the meeting's 2 March plus one gives 3 March. The line without a
    // date word gets no due date at all.
    QCOMPARE(Fmt::cal().startOfDay(*items[1].due), *Fmt::cal().date(2026, 3, 3));
    QVERIFY(!items[0].due);

    // Nothing left to import: 0, and no model is asked.
    TodosRig asking(TodosRig::Models::loopback);
    const MeetingNote done = asking.addNote(u"周会"_s, monday, u"- [x] 已办\n"_s);
    QCOMPARE(asking.importTasks(done.id), 0);
    QCOMPARE(asking.importTasks(u"no-such-record"_s), 0);
    // The rig has a model on purpose, so a request made before the empty or unknown record was
    // noticed would show up here.
    QVERIFY(asking.model.server.requests.isEmpty());
}

void TodoRecognitionTest::importSkipsLinesChangedMeanwhile()
{
    TodosRig rig(TodosRig::Models::loopback);
    // The index ties each title to its line, counting from 1: 甲 is 1 and 乙 is 2, so "二" must land
    // on 乙.
    rig.model.server.answerContent(uR"({"todos":[{"index":1,"title":"一"},{"index":2,"title":"二"}]})"_s);
    const MeetingNote note = rig.addNote(u"周会"_s, rig.clock, u"- [ ] 甲\n- [ ] 乙\n"_s);

    // The model answers later; meanwhile the line is ticked in the minutes,
    // and a second import of the same record starts.
    std::optional<int> first;
    std::optional<int> second;
    rig.store->importTasks(note.id, nullptr, [&](int n) { first = n; });
    rig.store->importTasks(note.id, nullptr, [&](int n) { second = n; });
    rig.notes->update(note.id, false, [](MeetingNote &n) { n.markdown = u"- [x] 甲\n- [ ] 乙\n"_s; });
    // 甲 is left out because it is ticked by now, and 乙 may be added by only one of the two
    // imports. Checking the sum accepts 1 + 0 as well as 0 + 1, whichever answer comes first.
    QCOMPARE(awaitResult(first) + awaitResult(second), 1);
    QCOMPARE(rig.store->items().size(), 1);
    QCOMPARE(rig.store->items().first().source->text, u"乙"_s);
    QCOMPARE(rig.store->items().first().title, u"二"_s);

    // A caller gone before the answer is not called; the to-dos still come.
    rig.store->remove(rig.store->items().first().id);
    auto *page = new QObject;
    bool called = false;
    rig.store->importTasks(note.id, page, [&](int) { called = true; });
    delete page;
    // Wait on the store, since the callback must stay silent; checking called before the item
    // exists would prove nothing.
    QVERIFY(QTest::qWaitFor([&] { return !rig.store->items().isEmpty(); }, 15000));
    QVERIFY(!called);
}

QTEST_MAIN(TodoRecognitionTest)
#include "TodoRecognitionTest.moc"
