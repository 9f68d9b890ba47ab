#include "TodosRig.h"

#include "Manager/ManagerRoot.h"
#include "Platform/CommandRecognizer.h"
#include "Platform/SyntheticAudioCapture.h"
#include "Services/VoiceRouter.h"
#include "Support/AppButton.h"
#include "Support/Appearance.h"
#include "Support/Fmt.h"
#include "Support/PageHeader.h"
#include "Todos/NoteTaskPicker.h"
#include "Todos/TodoComposer.h"
#include "Todos/TodoControls.h"
#include "Todos/TodoRow.h"
#include "Todos/TodosView.h"
#include "Writing/EditorProxy.h"
#include "Writing/MarkdownEditor.h"
#include "Writing/NoteTextView.h"

#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace vellora;
using vellora::test::TodosRig;

namespace {

QString scriptPath()
{
    return QStringLiteral(QT_TESTCASE_SOURCEDIR "/Vellora/Services/scripted-recognizer");
}

// A voice input on the scripted recogniser and a synthetic microphone, with
// its own hand-driven timers.
struct Voice {
    ManualTimerSource *timers = nullptr;
    std::unique_ptr<VoiceInput> input;
    explicit Voice(const QString &script)
    {
        auto capture = std::make_unique<SyntheticAudioCapture>(AudioFormat{48000, 1});
        capture->setInterval(std::chrono::milliseconds(5));
        auto manual = std::make_unique<ManualTimerSource>();
        timers = manual.get();
        input = std::make_unique<VoiceInput>(
            VoiceInput::Backends{std::make_unique<CommandRecognizer>(QStringList{scriptPath(), script}),
                                 std::move(capture), std::move(manual), nullptr});
    }
};

QStringList entries(QMenu &menu)
{
    QStringList texts;
    for (QAction *action : menu.actions())
        texts << (action->isSeparator() ? u"-"_s : action->text() + (action->isEnabled() ? u""_s : u"(off)"_s));
    return texts;
}

void render(QWidget *widget, const QString &name)
{
    const QString folder = QDir::currentPath() + u"/todos"_s;
    QDir().mkpath(folder);
    // A see-through window (a popover) is pictured over a neutral ground, so
    // that its outline shows in both looks.
    QPixmap picture = widget->grab();
    if (widget->testAttribute(Qt::WA_TranslucentBackground)) {
        QPixmap ground(picture.size());
        ground.setDevicePixelRatio(picture.devicePixelRatio());
        ground.fill(QColor(128, 128, 128));
        QPainter painter(&ground);
        painter.drawPixmap(0, 0, picture);
        painter.end();
        picture = ground;
    }
    picture.save(folder + u'/' + name + u".png"_s);
}

} // namespace

class TodosPageTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup() { Appearance::setOverride(std::nullopt); }
    void importTickAndUntickEndToEnd();
    void pickerGoesWithItsPage();
    void draftRowsKeepTheirSizeAfterTheListChanges();
    void rowMenusAndEditing();
    void pageKeepsRowsAndToasts();
    void changesAnimateUnlessMotionIsReduced();
    void composerDictation();
    void composerOutlivedByItsDictation();
    void editorEchoIsNotTypedBack();
    void renders();
};

void TodosPageTest::initTestCase()
{
    QVERIFY2(QFileInfo::exists(scriptPath()), "scripted-recognizer not found");
}

// A Monday record with two open lines: picked in the sheet, both come in;
// ticking one writes its line at once; unticking the line in the minutes
// reaches the list half a second later.
void TodosPageTest::importTickAndUntickEndToEnd()
{
    TodosRig rig;
    const QDateTime monday = *Fmt::cal().date(2026, 3, 2, 10, 0);
    const MeetingNote note = rig.addNote(u"交互评审"_s, monday, u"- [ ] 整理评审意见\n- [ ] 明天发交互稿\n"_s);
    AppServices &hub = rig.makeServices();
    TodosView page(hub.navigation, hub.voice, *rig.store);
    page.resize(900, 800);
    page.show();

    QTest::mouseClick(page.composer()->linkButton(), Qt::LeftButton);
    QVERIFY(page.picker());
    const QList<NoteTaskRow *> rows = page.picker()->rowWidgets();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0]->chipText(), u"加入 2 条"_s);
    rows[0]->click();
    QVERIFY(QTest::qWaitFor([&] { return page.toast().has_value(); }, 15000));
    QCOMPARE(*page.toast(), u"已从“交互评审”加入 2 条待办"_s);
    QTRY_VERIFY(!page.picker());

    const TodoItem first = rig.store->items().first();
    QCOMPARE(first.source->text, u"整理评审意见"_s);
    QTRY_VERIFY(page.list()->row(first.id));
    QTest::mouseClick(page.list()->row(first.id)->checkbox(), Qt::LeftButton);
    QVERIFY(rig.onDisk(note.id).contains(u"- [x] 整理评审意见"_s));

    rig.notes->update(note.id, false, [](MeetingNote &n) {
        n.markdown = halvero::Markdown::setTask(n.markdown, u"整理评审意见"_s, false);
    });
    rig.timers.advance(0.4);
    QVERIFY(rig.savedTodos().first().done);
    rig.timers.advance(0.2);
    QVERIFY(!rig.savedTodos().first().done);

    // Picking the record again adds nothing and says so.
    page.importFrom(note.id);
    QVERIFY(QTest::qWaitFor([&] { return page.toast() == u"“交互评审”里没有新的待办"_s; }, 15000));
    page.importFrom(u"gone"_s);
    QVERIFY(QTest::qWaitFor([&] { return page.toast() == u"“纪要”里没有新的待办"_s; }, 15000));
}

// The tray menu and the ball's fan change the tab while the minutes picker
// is open over the window: the picker must not outlive the page it would
// hand its choice to.
void TodosPageTest::pickerGoesWithItsPage()
{
    TodosRig rig;
    rig.addNote(u"交互评审"_s, *Fmt::cal().date(2026, 3, 2, 10, 0), u"- [ ] 整理评审意见\n"_s);
    AppServices &services = rig.makeServices();
    services.navigation.setTab(ManagerTab::todos);
    ManagerRoot root(services);
    root.resize(1060, 720);
    root.show();
    auto *page = qobject_cast<TodosView *>(root.page());
    QVERIFY(page);
    QTest::mouseClick(page->composer()->linkButton(), Qt::LeftButton);
    QPointer<NoteTaskPicker> picker = page->picker();
    QVERIFY(picker && picker->isVisible());
    QPointer<QWidget> old = page;

    services.navigation.setTab(ManagerTab::meetings);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!old);
    if (picker && picker->isVisible() && !picker->rowWidgets().isEmpty())
        picker->rowWidgets().first()->click();
    QTRY_VERIFY(!picker);
    QVERIFY(services.todos()->items().isEmpty());
}

// Rows kept across a change of the draft list still take the room they ask
// for when they grow later: a long title pushes the next row down.
void TodosPageTest::draftRowsKeepTheirSizeAfterTheListChanges()
{
    TodosRig rig;
    AppServices &services = rig.makeServices();
    TodoComposer composer(
        *rig.store, services.voice, {}, [] {}, [](const QString &) {});
    composer.resize(520, composer.sizeHint().height());
    composer.show();
    rig.store->setDrafts({TodoDraft(u"一"_s, TodoOwner::me, std::nullopt, std::nullopt, false, std::nullopt),
                          TodoDraft(u"二"_s, TodoOwner::me, std::nullopt, std::nullopt, false, std::nullopt),
                          TodoDraft(u"三"_s, TodoOwner::me, std::nullopt, std::nullopt, false, std::nullopt)});
    for (int round = 0; round < 3; ++round)
        rig.store->setDrafts(rig.store->drafts().mid(0, 2)
                             + QList<TodoDraft>{TodoDraft(u"新"_s + QString::number(round), TodoOwner::me, std::nullopt,
                                                          std::nullopt, false, std::nullopt)});
    const auto rowOf = [&](const QString &title) -> QWidget * {
        for (QPlainTextEdit *edit : composer.findChildren<QPlainTextEdit *>())
            if (edit->toPlainText() == title)
                return edit->parentWidget();
        return nullptr;
    };
    QWidget *first = rowOf(u"一"_s);
    QWidget *second = rowOf(u"二"_s);
    QVERIFY(first && second);
    composer.resize(520, composer.sizeHint().height());
    QTRY_VERIFY(first->geometry().bottom() < second->geometry().top());
    const int before = first->height();

    const QString longTitle = QString(u"把第三季度的预算表和合同条款一起整理好发给财务"_s).repeated(3);
    rig.store->editDraft(rig.store->drafts().first().id, [&](TodoDraft &draft) { draft.title = longTitle; });
    composer.resize(520, composer.sizeHint().height());
    QTRY_VERIFY(first->height() > before);
    QTRY_VERIFY(first->geometry().bottom() < second->geometry().top());
}

void TodosPageTest::rowMenusAndEditing()
{
    TodosRig rig;
    const MeetingNote note = rig.addNote(u"周会"_s, rig.clock, u"- [ ] 甲\n- [ ] 乙\n"_s);
    QCOMPARE(rig.importTasks(note.id), 2);
    rig.store->setDrafts({TodoDraft(u"丙"_s, TodoOwner::others, u"财务"_s, std::nullopt, false, std::nullopt)});
    rig.store->confirmDrafts({rig.store->drafts().first().id});
    const QList<TodoItem> items = rig.store->items(); // 丙, 甲, 乙
    rig.notes->deleteNote(note.id);
    const MeetingNote other = rig.addNote(u"月会"_s, rig.clock, u"- [ ] 丁\n"_s);
    QCOMPARE(rig.importTasks(other.id), 1);
    const TodoItem linked = rig.store->items().first();

    const auto menuOf = [&](const TodoItem &item) {
        TodoRow row(item, *rig.store, {}, [](const QString &) {});
        QMenu menu;
        row.fillMenu(&menu);
        return entries(menu);
    };
    // Five entries besides the dividers without a live source, six with one.
    QCOMPARE(
        menuOf(items[0]),
        (QStringList{u"标记为完成"_s, u"修改内容"_s, u"-"_s, u"我负责"_s, u"别人交付给我…(off)"_s, u"-"_s, u"删除"_s}));
    QCOMPARE(
        menuOf(items[1]),
        (QStringList{u"标记为完成"_s, u"修改内容"_s, u"-"_s, u"我负责(off)"_s, u"别人交付给我…"_s, u"-"_s, u"删除"_s}));
    QCOMPARE(menuOf(linked),
             (QStringList{u"标记为完成"_s, u"修改内容"_s, u"-"_s, u"我负责(off)"_s, u"别人交付给我…"_s, u"-"_s,
                          u"打开来源纪要"_s, u"-"_s, u"删除"_s}));
    TodoRow gone(items[1], *rig.store, {}, [](const QString &) {});
    QVERIFY(!gone.sourceButton()->isEnabled());
    QVERIFY(gone.sourceButton()->isVisible() || !gone.sourceButton()->isHidden());

    // Editing: a blank edit keeps the title; Return writes once, trimmed.
    TodoRow row(items[0], *rig.store, {}, [](const QString &) {});
    row.show();
    QSignalSpy published(rig.store.get(), &TodoStore::itemsChanged);
    row.beginEdit();
    row.titleEditor()->setPlainText(u"  \n "_s);
    row.commit();
    QCOMPARE(rig.store->item(items[0].id)->title, u"丙"_s);
    row.beginEdit();
    row.titleEditor()->setPlainText(u"\n 丙二 \n"_s);
    QTest::keyClick(row.titleEditor(), Qt::Key_Return);
    row.commit(); // the focus loss after Return
    QCOMPARE(rig.store->item(items[0].id)->title, u"丙二"_s);
    QCOMPARE(published.count(), 1);

    // "别人交付给我…" keeps the name a to-do still has.
    rig.store->update(items[0].id, [](TodoItem &t) { t.owner = TodoOwner::me; });
    QCOMPARE(rig.store->item(items[0].id)->assignee, std::optional(u"财务"_s));
}

void TodosPageTest::pageKeepsRowsAndToasts()
{
    TodosRig rig;
    for (int i = 0; i < 40; ++i)
        rig.store->setDrafts(
            rig.store->drafts()
            + QList<TodoDraft>{TodoDraft(u"事项 "_s + QString::number(i), TodoOwner::others,
                                         u"人"_s + QString::number(i % 7), std::nullopt, false, std::nullopt)});
    QSet<QUuid> all;
    for (const TodoDraft &draft : rig.store->drafts())
        all.insert(draft.id);
    rig.store->confirmDrafts(all);
    AppServices &hub = rig.makeServices();
    TodosView page(hub.navigation, hub.voice, *rig.store);
    page.resize(900, 700);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QTRY_VERIFY(!page.list()->rows().isEmpty());
    // Only rows in and near the viewport are built.
    QVERIFY2(page.list()->rows().size() < 40, qPrintable(QString::number(page.list()->rows().size())));
    QCOMPARE(page.header()->countCapsule()->count(), 40);

    // Typing an owner name publishes on each keystroke; the popover and its
    // row stay.
    const QString id = rig.store->items().first().id;
    TodoRow *row = page.list()->row(id);
    QVERIFY(row);
    row->ownerButton()->setOpen(true);
    // The popover hangs from its chip: the arrow's tip on the chip's bottom middle.
    const ChipPopover *popover = row->ownerButton()->popover();
    QVERIFY(popover->opensBelow());
    QCOMPARE(popover->mapToGlobal(popover->arrowTip().toPoint()),
             row->ownerButton()->mapToGlobal(QPoint(row->ownerButton()->width() / 2, row->ownerButton()->height())));
    QLineEdit *name = row->ownerButton()->nameField();
    QVERIFY(name);
    name->setFocus();
    QTest::keyClicks(name, u"ab"_s);
    QCOMPARE(rig.store->item(id)->assignee, std::optional(u"人0ab"_s));
    QCOMPARE(page.list()->row(id), row);
    QVERIFY(row->ownerButton()->isOpen());
    row->ownerButton()->setOpen(false);

    // Deleting from the row's own menu leaves the row alive until the turn ends.
    QPointer<TodoRow> watched(row);
    rig.store->remove(id);
    QVERIFY(watched);
    QTRY_VERIFY(!watched);

    // The same toast twice: it goes 2.4 s after the first.
    page.show(u"已添加 2 条待办"_s);
    QTest::qWait(1200);
    page.show(u"已添加 2 条待办"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!page.toast(), 2000);

    // Store errors come as the alert; dismissing it clears the message.
    rig.store->setLastError(u"磁盘满了"_s);
    QTRY_VERIFY(page.errorBox() && page.errorBox()->isVisible());
    QCOMPARE(page.errorBox()->informativeText(), u"磁盘满了"_s);
    page.errorBox()->done(0);
    QCOMPARE(rig.store->lastError(), QString());
}

// A tick from the row blends the row's old look away and glides the rows
// to their new places; a deletion fades the row where it stood, already
// out of the list and deaf to clicks; the toast rises from the bottom edge.
// The store changes at once either way; without motion so does the page.
void TodosPageTest::changesAnimateUnlessMotionIsReduced()
{
    TodosRig rig;
    rig.store->setDrafts({TodoDraft(u"甲"_s, TodoOwner::me, {}, std::nullopt, false, std::nullopt),
                          TodoDraft(u"乙"_s, TodoOwner::me, {}, std::nullopt, false, std::nullopt),
                          TodoDraft(u"丙"_s, TodoOwner::me, {}, std::nullopt, false, std::nullopt)});
    QSet<QUuid> all;
    for (const TodoDraft &draft : rig.store->drafts())
        all.insert(draft.id);
    rig.store->confirmDrafts(all);
    const QList<TodoItem> items = rig.store->items();
    AppServices &hub = rig.makeServices();
    TodosView page(hub.navigation, hub.voice, *rig.store);
    page.resize(900, 800);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QTRY_COMPARE(page.list()->rows().size(), 3);

    const auto dissolving = [](TodoRow *row) {
        for (QLabel *label : row->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
            if (!label->pixmap().isNull())
                return true;
        return false;
    };
    TodoRow *first = page.list()->row(items[0].id);
    TodoRow *second = page.list()->row(items[1].id);
    const int secondHome = first->y();
    first->checkbox()->click();
    QVERIFY(rig.store->item(items[0].id)->done);
    QCOMPARE(page.list()->row(items[0].id), first);
    QVERIFY(dissolving(first));
    QVERIFY(second->y() > secondHome); // on its way up into the first place
    QTRY_COMPARE(second->y(), secondHome);
    QTRY_VERIFY(!dissolving(first));

    QMenu menu;
    second->fillMenu(&menu);
    QPointer<TodoRow> leaving(second);
    menu.actions().constLast()->trigger(); // 删除
    QVERIFY(!rig.store->item(items[1].id));
    QVERIFY(!page.list()->row(items[1].id));
    QVERIFY(leaving && leaving->isVisible());
    QVERIFY(leaving->testAttribute(Qt::WA_TransparentForMouseEvents));
    QTRY_VERIFY(!leaving);

    const int toastHome = page.height() - 24 - 32;
    page.show(u"已添加 1 条待办"_s);
    QVERIFY(page.toastLabel()->isVisible());
    QVERIFY(page.toastLabel()->y() > toastHome);
    QTRY_COMPARE(page.toastLabel()->y(), toastHome);

    Motion::setReduced(true);
    TodoRow *third = page.list()->row(items[2].id);
    third->checkbox()->click();
    QVERIFY(rig.store->item(items[2].id)->done);
    QVERIFY(!dissolving(third));
    QPointer<TodoRow> gone(third);
    menu.clear();
    third->fillMenu(&menu);
    menu.actions().constLast()->trigger();
    QVERIFY(gone && gone->isHidden());
    QTRY_VERIFY(!gone);
    page.show(u"已添加 2 条待办"_s);
    QCOMPARE(page.toastLabel()->y(), toastHome);
    Motion::setReduced(false);
}

// The composer on the real voice input: the run's own 2.6 s silence, the
// words after what was typed, and a run the ball takes over.
void TodosPageTest::composerDictation()
{
    TodosRig rig;
    Voice voice(u"words"_s);
    AppServices &services = rig.makeServices(std::move(voice.input));
    TodoComposer composer(
        *rig.store, services.voice, {}, [] {}, [](const QString &) {});
    composer.show();
    QVERIFY(composer.voiceRoute());
    QCOMPARE(VoiceRouter::shared().top().has_value(), true);

    composer.setText(u"A"_s);
    composer.toggleVoice();
    QVERIFY(composer.listeningShown());
    QTRY_VERIFY_WITH_TIMEOUT(!services.voice.transcript().isEmpty(), 10000);
    voice.timers->advance(2.0); // past the shared 1.6 s, inside the run's 2.6 s
    QVERIFY(composer.listeningShown());
    QCOMPARE(services.voice.silenceTimeout(), VoiceInput::defaultSilenceTimeout);
    voice.timers->advance(0.7);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.store->drafts().isEmpty(), 10000);
    QVERIFY(!composer.listeningShown());
    QCOMPARE(composer.text(), QString()); // recognised, so emptied
    QCOMPARE(composer.picked().size(), rig.store->drafts().size());

    // Adding two of three: the page hears how many.
    rig.store->setDrafts({TodoDraft(u"一"_s, TodoOwner::me, std::nullopt, std::nullopt, false, std::nullopt),
                          TodoDraft(u"二"_s, TodoOwner::me, std::nullopt, std::nullopt, false, std::nullopt),
                          TodoDraft(u"三"_s, TodoOwner::me, std::nullopt, std::nullopt, false, std::nullopt)});
    QCOMPARE(composer.picked().size(), 3);
    composer.togglePicked(rig.store->drafts()[1].id);
    QCOMPARE(composer.addButton()->text(), u"添加 2 条"_s);
    QString added;
    TodoComposer page(
        *rig.store, services.voice, {}, [] {}, [&](const QString &text) { added = text; });
    page.togglePicked(rig.store->drafts()[1].id);
    page.confirm();
    QCOMPARE(added, u"已添加 2 条待办"_s);
    QCOMPARE(rig.store->items().size(), 2);
    QVERIFY(rig.store->drafts().isEmpty());

    // Whitespace only does nothing.
    composer.setText(u"  \n "_s);
    composer.recognize();
    QVERIFY(!composer.busy());

    // The ball takes the voice input over: the composer stops showing it as
    // its own, and the ball's run keeps the shared limit.
    composer.setText(QString());
    composer.toggleVoice();
    QVERIFY(composer.listeningShown());
    std::optional<VoiceInput::Result> ball;
    services.voice.start([&](const VoiceInput::Result &result) { ball = result; });
    QVERIFY(!composer.listeningShown());
    QTRY_VERIFY_WITH_TIMEOUT(!services.voice.transcript().isEmpty(), 10000);
    voice.timers->advance(1.7);
    QTRY_VERIFY_WITH_TIMEOUT(ball.has_value(), 10000);

    composer.hide();
    QVERIFY(!composer.voiceRoute());
}

// The page goes while the user speaks: the words still reach the store.
void TodosPageTest::composerOutlivedByItsDictation()
{
    TodosRig rig;
    Voice voice(u"words"_s);
    AppServices &services = rig.makeServices(std::move(voice.input));
    auto *composer = new TodoComposer(
        *rig.store, services.voice, {}, [] {}, [](const QString &) {});
    composer->show();
    composer->toggleVoice();
    QTRY_VERIFY_WITH_TIMEOUT(!services.voice.transcript().isEmpty(), 10000);
    delete composer;
    QVERIFY(VoiceRouter::shared().stack.isEmpty() || VoiceRouter::shared().top().has_value());
    voice.timers->advance(3);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.store->drafts().isEmpty(), 10000);
    QVERIFY(rig.store->drafts().first().title.contains(u"开会"_s));
}

// The minutes editor open on a record while its line is ticked and then
// unticked from the list: the editor takes both texts in and types neither
// back.
void TodosPageTest::editorEchoIsNotTypedBack()
{
    TodosRig rig;
    const MeetingNote note = rig.addNote(u"周会"_s, rig.clock, u"- [ ] 发周报\n"_s);
    QCOMPARE(rig.importTasks(note.id), 1);
    // Wired as the minutes page wires it: the record's text goes in, the
    // editor's own changes go to the store, debounced.
    EditorProxy proxy;
    MarkdownEditor editor(&proxy, {}, {});
    editor.setText(note.markdown);
    QObject::connect(rig.notes.get(), &NoteStore::notesChanged, &editor, [&] {
        if (const auto record = rig.notes->note(note.id))
            editor.setText(record->markdown);
    });
    QObject::connect(&editor, &MarkdownEditor::textChanged, &editor, [&](const QString &text) {
        rig.notes->update(note.id, true, [&](MeetingNote &n) { n.markdown = text; });
    });
    editor.show();
    editor.textView()->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor.textView(), u"x"_s);
    QTest::keyClick(editor.textView(), Qt::Key_Backspace);
    QCOMPARE(editor.text(), u"- [ ] 发周报\n"_s);

    const QString id = rig.store->items().first().id;
    rig.store->toggle(id);
    QCOMPARE(editor.textView()->toPlainText(), u"- [x] 发周报\n"_s);
    rig.store->toggle(id); // back to a text the editor once made itself
    QCOMPARE(editor.textView()->toPlainText(), u"- [ ] 发周报\n"_s);
    rig.timers.advance(2);
    QCOMPARE(rig.notes->note(note.id)->markdown, u"- [ ] 发周报\n"_s);
    QCOMPARE(rig.onDisk(note.id), u"- [ ] 发周报\n"_s);
    QVERIFY(!rig.store->items().first().done);
}

void TodosPageTest::renders()
{
    for (const bool dark : {false, true}) {
        Appearance::setOverride(dark);
        const QString look = dark ? u"dark"_s : u"light"_s;
        TodosRig rig;
        Fmt::setClock([] { return QDateTime::currentDateTime(); });
        const MeetingNote note = rig.addNote(
            u"交互评审"_s, Fmt::cal().addingDays(-1, rig.clock),
            u"- [ ] 整理评审意见\n- [ ] 明天发交互稿\n- [ ] 约法务\n- [ ] 更新排期\n- [x] 订会议室\n"_s);
        rig.addNote(u"周会"_s, Fmt::cal().addingDays(-3, rig.clock), u"- [x] 已办\n"_s);
        {
            AppServices &hub = rig.makeServices();
            TodosView empty(hub.navigation, hub.voice, *rig.store);
            empty.resize(900, 700);
            empty.show();
            QTest::qWait(20);
            render(&empty, u"empty-"_s + look);
        }
        QCOMPARE(rig.recognize(u"明天下午3点前提交报告；财务周五前把报销单发我；整理评审意见"_s), 3);
        QList<TodoDraft> old;
        old << TodoDraft(u"提交 Q4 预算表"_s, TodoOwner::me, std::nullopt,
                         Fmt::cal().addingDays(-2, Fmt::cal().startOfDay(rig.clock)), false, std::nullopt)
            << TodoDraft(u"确认合同条款"_s, TodoOwner::others, u"法务"_s, std::nullopt, false, std::nullopt)
            << TodoDraft(u"补齐性能测试用例"_s, TodoOwner::me, std::nullopt, Fmt::cal().addingDays(5, rig.clock), true,
                         std::nullopt);
        const QList<TodoDraft> keep = rig.store->drafts();
        rig.store->setDrafts(old);
        QSet<QUuid> ids;
        for (const TodoDraft &draft : old)
            ids.insert(draft.id);
        rig.store->confirmDrafts(ids);
        QCOMPARE(rig.importTasks(note.id), 4);
        rig.store->toggle(rig.store->items()[1].id);
        rig.store->setDrafts(keep);

        TodosView page(rig.services->navigation, *rig.voice, *rig.store);
        page.resize(900, 1300);
        page.show();
        QTest::qWait(50);
        render(&page, u"page-"_s + look);
        page.setTab(TodoTab::others);
        QTest::qWait(20);
        render(&page, u"page-others-"_s + look);
        page.setSearch(u"没有这个"_s);
        QTest::qWait(20);
        render(&page, u"page-filtered-"_s + look);

        NoteTaskPicker picker(*rig.store, [](const QString &) {});
        picker.show();
        QTest::qWait(20);
        render(&picker, u"picker-"_s + look);

        const TodoItem item = rig.store->items().first();
        TodoRow row(item, *rig.store, {u"法务"_s, u"财务"_s}, [](const QString &) {});
        row.resize(600, row.heightForWidth(600));
        row.show();
        row.dueButton()->setOpen(true);
        QTest::qWait(20);
        render(row.dueButton()->popover(), u"due-popover-"_s + look);
        row.dueButton()->setOpen(false);
        row.ownerButton()->setOpen(true);
        row.ownerButton()->popover()->findChild<QWidget *>(u"segments"_s);
        QTest::qWait(20);
        render(row.ownerButton()->popover(), u"owner-popover-me-"_s + look);
        row.ownerButton()->setOpen(false);
        TodoItem others = rig.store->items()[2];
        others.owner = TodoOwner::others;
        others.assignee = u"法务"_s;
        TodoRow delivered(others, *rig.store, {u"法务"_s, u"财务"_s, u"设计"_s}, [](const QString &) {});
        delivered.show();
        delivered.ownerButton()->setOpen(true);
        QTest::qWait(20);
        render(delivered.ownerButton()->popover(), u"owner-popover-others-"_s + look);
        delivered.ownerButton()->setOpen(false);
    }
}

QTEST_MAIN(TodosPageTest)
#include "TodosPageTest.moc"
