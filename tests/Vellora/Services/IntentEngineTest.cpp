/*
 * Checks how IntentEngine turns a sentence into an intent from three sources: the local rules, a
 * cloud model and an on-device model. The merge table calls combine directly with hand-made
 * intents, while the other tests send a sentence through the whole engine against the fake server
 * and on-device model of ModelRig. They look at the intent, the source it is credited to, the note
 * shown to the user and which models were asked. Answers arrive asynchronously, so the parse
 * helper waits for them, and a fixed clock keeps relative days stable.
 */
#include "ModelRig.h"

#include "command/LLMPrompt.h"
#include "command/LocalIntentParser.h"
#include "Services/IntentEngine.h"

#include <QJsonArray>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace halvero;
using namespace vellora;

namespace {

using CI = CommandIntent;

// An empty argument means the sentence did not say it, which is what lets the other side fill the
// gap. An unspecified alarm is such a gap too, while AlarmSpec::none() is a stated wish for no
// reminder and survives a merge.
MeetingDraft draft(std::optional<QString> title, std::optional<DaySpec> day, std::optional<TimeSpec> time,
                   AlarmSpec alarm = AlarmSpec::unspecified())
{
    MeetingDraft d;
    d.title = std::move(title);
    d.day = day;
    d.time = time;
    d.alarm = alarm;
    return d;
}

MeetingRef ref(std::optional<QString> title, std::optional<DaySpec> day = {}, std::optional<TimeSpec> time = {})
{
    MeetingRef r;
    r.title = std::move(title);
    r.day = day;
    r.time = time;
    return r;
}

// Leaves day, time, shift and place unset, so the change touches the reminder only.
MeetingChange alarmChange(int minutes)
{
    MeetingChange change;
    change.alarm = AlarmSpec::minutesBefore(minutes);
    return change;
}

const TimeSpec three{15, 0, false};
const TimeSpec four{16, 0, false};
const DaySpec today = DaySpec::relative(0);
const DaySpec tomorrow = DaySpec::relative(1);

// 10 March 2026 is a Tuesday, so 2026-03-11 in a model reply is tomorrow. Prompts are compared
// word for word, which needs the same clock on both sides.
QDateTime fixedNow()
{
    return QDateTime(QDate(2026, 3, 10), QTime(9, 0));
}

} // namespace

class IntentEngineTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void mergeTable_data();
    void mergeTable();
    void rulesOnlyAsksNoModel();
    void modelNotReachableGivesNoNote();
    void noKeySkipsTheCloudForTheOnDeviceModel();
    void loopbackIsAskedWithoutKeyWhileOffline();
    void cloudFailuresFallBack_data();
    void cloudFailuresFallBack();
    void cloudUnknownEndsTheChain();
    void cloudAnswerIsMergedWithTheRules();
    void goneContextIsNeverCalled();

private:
    ParseOutcome parse(IntentEngine &engine, const QString &text);
};

void IntentEngineTest::initTestCase()
{
    // Set before the first test makes a local time, so that fixedNow does not depend on the
    // machine's zone.
    qputenv("TZ", "Asia/Shanghai");
}

ParseOutcome IntentEngineTest::parse(IntentEngine &engine, const QString &text)
{
    // The context and the result live in this frame and the callback writes to the result by
    // reference, so the wait must end before the function returns.
    QObject context;
    std::optional<ParseOutcome> result;
    // Tests that build the expected prompt or rule result themselves have to pass the same two
    // names in the same order.
    engine.parse(text, {u"工作"_s, u"家庭"_s}, &context, [&](ParseOutcome outcome) { result = std::move(outcome); });
    return awaitResult(result);
}

void IntentEngineTest::mergeTable_data()
{
    // The sentence itself takes part in the merge: a model's day or reminder may be dropped when
    // no word in the text, and nothing in the rules, backs it.
    QTest::addColumn<QString>("text");
    QTest::addColumn<CommandIntent>("local");
    QTest::addColumn<CommandIntent>("model");
    QTest::addColumn<CommandIntent>("expected");

    MeetingChange shift;
    shift.shiftMinutes = 30;
    // Fills day, time, reminder and place at once, so each row shows which of the four survive the
    // merge.
    MeetingChange moved;
    moved.day = tomorrow;
    moved.time = four;
    moved.alarm = AlarmSpec::minutesBefore(10);
    moved.location = u"三楼"_s;
    MeetingChange movedPlace;
    movedPlace.location = u"三楼"_s;
    MeetingChange movedTime;
    movedTime.time = four;
    // The rule's 30-minute shift with only the model's place added, as expected when a shift meets
    // an absolute move.
    MeetingChange shiftedPlace = shift;
    shiftedPlace.location = u"三楼"_s;

    // A new meeting meets a new meeting: the model's draft is the base.
    QTest::newRow("create: model day dropped without day word or rule day")
        << u"下午三点开会"_s << CI::createMeeting(draft(u"开会"_s, {}, three))
        << CI::createMeeting(draft(u"评审会"_s, tomorrow, four, AlarmSpec::minutesBefore(15)))
        << CI::createMeeting(draft(u"评审会"_s, {}, four));
    // The text has no day word, but the rules found a day, and that is enough to let the model's
    // day in. The model gave no time, so three o'clock comes from the rules.
    QTest::newRow("create: a rule day keeps the model's day, which wins")
        << u"下午三点开会"_s << CI::createMeeting(draft(u"开会"_s, today, three))
        << CI::createMeeting(draft(u"开会"_s, tomorrow, {}))
        << CI::createMeeting(draft(u"开会"_s, tomorrow, three));
    // Here the rules found no day, yet 周五 in the text is enough to keep the model's Friday.
    QTest::newRow("create: day word keeps the model's day")
        << u"周五下午三点开会"_s << CI::createMeeting(draft(u"开会"_s, {}, three))
        << CI::createMeeting(draft(u"开会"_s, DaySpec::weekday(5), three))
        << CI::createMeeting(draft(u"开会"_s, DaySpec::weekday(5), three));
    // The model's 15 minutes have no reminder word behind them, so the rule's explicit "no
    // reminder" stays.
    QTest::newRow("create: alarm without reminder word takes the rule's")
        << u"明天三点开会"_s << CI::createMeeting(draft(u"开会"_s, tomorrow, three, AlarmSpec::none()))
        << CI::createMeeting(draft(u"开会"_s, tomorrow, three, AlarmSpec::minutesBefore(15)))
        << CI::createMeeting(draft(u"开会"_s, tomorrow, three, AlarmSpec::none()));
    QTest::newRow("create: 提前 counts as a reminder word")
        << u"明天三点开会提前十分钟"_s << CI::createMeeting(draft(u"开会"_s, tomorrow, three))
        << CI::createMeeting(draft(u"开会"_s, tomorrow, three, AlarmSpec::minutesBefore(10)))
        << CI::createMeeting(draft(u"开会"_s, tomorrow, three, AlarmSpec::minutesBefore(10)));
    {
        MeetingDraft rule = draft(u"周会"_s, tomorrow, three);
        rule.location = u"三楼"_s;
        rule.notes = u"规则备注"_s;
        // Title, day and place are missing here and come from the rules. Time and notes are set on
        // both sides, and the model wins both, even though the text says three o'clock.
        MeetingDraft model = draft({}, {}, four);
        model.notes = u"模型备注"_s;
        MeetingDraft merged = draft(u"周会"_s, tomorrow, four);
        merged.location = u"三楼"_s;
        merged.notes = u"模型备注"_s;
        QTest::newRow("create: gaps and title from the rules, notes stay the model's")
            << u"明天三点三楼周会"_s << CI::createMeeting(rule) << CI::createMeeting(model) << CI::createMeeting(merged);
    }
    QTest::newRow("create vs unknown") << u"明天三点开会"_s << CI::createMeeting(draft(u"开会"_s, tomorrow, three))
                                       << CI::unknown() << CI::createMeeting(draft(u"开会"_s, tomorrow, three));
    // When the rules see a new meeting and the model a query, the model decides the kind of
    // intent.
    QTest::newRow("create vs query") << u"明天有什么会"_s << CI::createMeeting(draft(u"会"_s, tomorrow, {}))
                                     << CI::queryMeetings(QueryRange::day(tomorrow))
                                     << CI::queryMeetings(QueryRange::day(tomorrow));
    // The model's kind is taken, but its unbacked parts go: today in the reference, tomorrow in
    // the change and the 10-minute reminder. The new time and the place stay.
    QTest::newRow("create vs modify: reference and change guarded")
        << u"评审会改到四点"_s << CI::createMeeting(draft(u"评审会"_s, {}, four))
        << CI::modifyMeeting(ref(u"评审会"_s, today), moved) << CI::modifyMeeting(ref(u"评审会"_s), [&] {
               MeetingChange c = moved;
               c.day.reset();
               c.alarm = AlarmSpec::unspecified();
               return c;
           }());
    // The same guard lets the day through here, because 明天 is in the text.
    QTest::newRow("create vs cancel with a day word")
        << u"取消明天的评审会"_s << CI::createMeeting(draft(u"评审会"_s, tomorrow, {}))
        << CI::cancelMeeting(ref(u"评审会"_s, tomorrow)) << CI::cancelMeeting(ref(u"评审会"_s, tomorrow));

    QTest::newRow("query vs unknown") << u"明天有什么会"_s << CI::queryMeetings(QueryRange::day(tomorrow))
                                      << CI::unknown() << CI::queryMeetings(QueryRange::day(tomorrow));
    // Unlike a create meeting a create, nothing is guarded here: tomorrow and the 15 minutes stay
    // without any word for them in the text.
    QTest::newRow("query vs create: taken unchanged")
        << u"下午三点开会"_s << CI::queryMeetings(QueryRange::upcoming())
        << CI::createMeeting(draft(u"开会"_s, tomorrow, three, AlarmSpec::minutesBefore(15)))
        << CI::createMeeting(draft(u"开会"_s, tomorrow, three, AlarmSpec::minutesBefore(15)));
    QTest::newRow("query vs query") << u"这周有什么会"_s << CI::queryMeetings(QueryRange::upcoming())
                                    << CI::queryMeetings(QueryRange::thisWeek())
                                    << CI::queryMeetings(QueryRange::thisWeek());
    // A cancellation is guarded even when the rules saw a query, so the unsupported day leaves the
    // reference.
    QTest::newRow("query vs cancel without day word")
        << u"评审会不开了"_s << CI::queryMeetings(QueryRange::upcoming())
        << CI::cancelMeeting(ref(u"评审会"_s, tomorrow)) << CI::cancelMeeting(ref(u"评审会"_s));

    // A relative shift and an absolute time would contradict each other, so the rule's 30 minutes
    // stand and only the place is added. In the reference the rule's title wins, while the model's
    // day and time fill gaps, here without a day word in the text.
    QTest::newRow("modify: a rule shift drops the model's day and time")
        << u"评审会推迟半小时"_s << CI::modifyMeeting(ref(u"评审会"_s), shift)
        << CI::modifyMeeting(ref(u"周评审会"_s, tomorrow, three), moved)
        << CI::modifyMeeting(ref(u"评审会"_s, tomorrow, three), shiftedPlace);
    // The two three-to-four parts stay apart: three o'clock goes into the reference to find the
    // meeting, four o'clock into the change.
    QTest::newRow("modify: the model fills the rule's gaps")
        << u"评审会改到四点"_s << CI::modifyMeeting(ref(u"评审会"_s), movedTime)
        << CI::modifyMeeting(ref({}, {}, three), movedPlace) << CI::modifyMeeting(ref(u"评审会"_s, {}, three), [&] {
               MeetingChange c = movedTime;
               c.location = u"三楼"_s;
               return c;
           }());
    // A change found by the rules is not turned into a cancellation by the model.
    QTest::newRow("modify vs cancel") << u"评审会推迟半小时"_s << CI::modifyMeeting(ref(u"评审会"_s), shift)
                                      << CI::cancelMeeting(ref(u"评审会"_s))
                                      << CI::modifyMeeting(ref(u"评审会"_s), shift);
    // The rule's title is kept over the model's longer one; day and time were missing, so the
    // model supplies them.
    QTest::newRow("cancel: reference gaps from the model")
        << u"取消评审会"_s << CI::cancelMeeting(ref(u"评审会"_s))
        << CI::cancelMeeting(ref(u"周评审会"_s, tomorrow, three))
        << CI::cancelMeeting(ref(u"评审会"_s, tomorrow, three));
    QTest::newRow("cancel vs modify: the cancellation stands")
        << u"取消评审会"_s << CI::cancelMeeting(ref(u"评审会"_s)) << CI::modifyMeeting(ref(u"评审会"_s), moved)
        << CI::cancelMeeting(ref(u"评审会"_s));

    // With nothing from the rules to compare against, the model's day and reminder are kept
    // although the text names neither.
    QTest::newRow("unknown vs create: no guard")
        << u"帮我约个会"_s << CI::unknown()
        << CI::createMeeting(draft(u"会"_s, tomorrow, three, AlarmSpec::minutesBefore(15)))
        << CI::createMeeting(draft(u"会"_s, tomorrow, three, AlarmSpec::minutesBefore(15)));
    // For a change, 提前 means moving the meeting earlier. It supports the shift of -10, and the
    // 10-minute reminder the model read into the same word is dropped.
    QTest::newRow("unknown vs modify: 提前 is no reminder word for a change")
        << u"评审会提前十分钟"_s << CI::unknown() << CI::modifyMeeting(ref(u"评审会"_s), [&] {
               MeetingChange c;
               c.shiftMinutes = -10;
               c.alarm = AlarmSpec::minutesBefore(10);
               return c;
           }())
        << CI::modifyMeeting(ref(u"评审会"_s), [&] {
               MeetingChange c;
               c.shiftMinutes = -10;
               return c;
           }());
    QTest::newRow("unknown vs modify: 提醒 keeps the alarm")
        << u"评审会提醒改成十分钟"_s << CI::unknown()
        << CI::modifyMeeting(ref(u"评审会"_s), alarmChange(10))
        << CI::modifyMeeting(ref(u"评审会"_s), alarmChange(10));
    QTest::newRow("unknown vs unknown") << u"你好"_s << CI::unknown() << CI::unknown() << CI::unknown();
}

void IntentEngineTest::mergeTable()
{
    QFETCH(QString, text);
    QFETCH(CommandIntent, local);
    QFETCH(CommandIntent, model);
    QFETCH(CommandIntent, expected);
    // combine takes the model's intent first, while the table lists the rules first. Both have the
    // same type, so a swap would compile and quietly reverse who wins.
    QCOMPARE(IntentEngine::combine(model, local, text), expected);
}

void IntentEngineTest::rulesOnlyAsksNoModel()
{
    ModelRig rig;
    rig.settings().setParseMode(ParseMode::localOnly);
    rig.settings().setAPIKey(u"sk-test"_s);
    // Both models could answer and a key is set, so the empty request lists below are due to the
    // mode alone.
    rig.onDeviceAnswers(uR"({"intent":"unknown"})"_s);
    rig.server.answerContent(uR"({"intent":"unknown"})"_s);
    IntentEngine engine(rig.settings(), rig.network, &rig.onDevice, fixedNow);
    const QString text = u"明天下午三点开会"_s;
    const ParseOutcome outcome = parse(engine, text);
    // The rules must come through untouched: the same parse called directly, the local source and
    // no note.
    QCOMPARE(outcome, (ParseOutcome{LocalIntentParser::parse(text, {u"工作"_s, u"家庭"_s}), ParseSource::local(), {}}));
    QVERIFY(outcome.intent.as<CI::CreateMeeting>());
    QVERIFY(rig.server.requests.isEmpty());
    QVERIFY(rig.onDevice.asked.isEmpty());
}

void IntentEngineTest::modelNotReachableGivesNoNote()
{
    ModelRig rig;
    // A remote address is needed here, since the rig's own loopback server would be asked even
    // offline.
    rig.settings().setLlmBaseURL(u"https://api.deepseek.com"_s);
    rig.settings().setAPIKey(u"sk-test"_s);
    rig.setOnline(false);
    IntentEngine engine(rig.settings(), rig.network, &rig.onDevice, fixedNow);
    const ParseOutcome outcome = parse(engine, u"明天下午三点开会"_s);
    QCOMPARE(outcome.source, ParseSource::local());
    // A model that was never tried is no failure, so the user gets the rules' result without a
    // note.
    QCOMPARE(outcome.note, std::nullopt);
    QVERIFY(outcome.intent.as<CI::CreateMeeting>());
}

void IntentEngineTest::noKeySkipsTheCloudForTheOnDeviceModel()
{
    ModelRig rig;
    // No key is set for this remote address, so the cloud is passed over silently and the
    // on-device model takes its turn.
    rig.settings().setLlmBaseURL(u"https://api.deepseek.com"_s);
    rig.onDeviceAnswers(uR"({"intent":"create","title":"周会","date":"2026-03-11","time":"15:00"})"_s);
    IntentEngine engine(rig.settings(), rig.network, &rig.onDevice, fixedNow);
    const QString text = u"明天下午三点开周会"_s;
    const ParseOutcome outcome = parse(engine, text);
    QCOMPARE(outcome.source, ParseSource::onDevice());
    QCOMPARE(outcome.note, std::nullopt);
    QCOMPARE(outcome.intent.as<CI::CreateMeeting>()->draft.title, u"周会"_s);
    // The on-device model gets the same two texts the cloud would have.
    QCOMPARE(rig.onDevice.asked.size(), 1);
    QCOMPARE(rig.onDevice.asked[0].first, LLMPromptBuilder::systemPrompt());
    QCOMPARE(rig.onDevice.asked[0].second,
             LLMPromptBuilder::userPrompt(text, fixedNow(), {u"工作"_s, u"家庭"_s}, Calendar::chinaWeek()));

    // Switched off, it is not asked either.
    rig.settings().setUseOnDeviceModel(false);
    QCOMPARE(parse(engine, text).source, ParseSource::local());
    QCOMPARE(rig.onDevice.asked.size(), 1);
}

void IntentEngineTest::loopbackIsAskedWithoutKeyWhileOffline()
{
    ModelRig rig;
    // Being offline does not matter for a server on the same machine, so the request still has to
    // go out.
    rig.setOnline(false);
    rig.settings().setLlmModel(u"qwen2.5:7b"_s);
    rig.server.answerContent(uR"({"intent":"create","title":"周会","time":"15:00"})"_s);
    IntentEngine engine(rig.settings(), rig.network, &rig.onDevice, fixedNow);
    const QString text = u"下午三点开周会"_s;
    const ParseOutcome outcome = parse(engine, text);
    // The cloud source carries the configured model name, even when the server is local.
    QCOMPARE(outcome.source, ParseSource::cloud(u"qwen2.5:7b"_s));
    QCOMPARE(outcome.note, std::nullopt);
    QCOMPARE(rig.server.requests.size(), 1);
    const FakeModelServer::Request &request = rig.server.requests[0];
    // Without a key the header is left out altogether rather than sent empty.
    QVERIFY(!request.headers.contains("authorization"));
    const QJsonObject body = request.json();
    QCOMPARE(body.value(u"model"), u"qwen2.5:7b"_s);
    QCOMPARE(body.value(u"response_format").toObject().value(u"type"), u"json_object"_s);
    // The order counts: the system prompt comes first, then the user prompt.
    QCOMPARE(body.value(u"messages").toArray()[0].toObject().value(u"content"), LLMPromptBuilder::systemPrompt());
    QCOMPARE(body.value(u"messages").toArray()[1].toObject().value(u"content"),
             LLMPromptBuilder::userPrompt(text, fixedNow(), {u"工作"_s, u"家庭"_s}, Calendar::chinaWeek()));
}

void IntentEngineTest::cloudFailuresFallBack_data()
{
    // An empty base URL keeps the rig's own server; any other value replaces it before the engine
    // is built.
    QTest::addColumn<QString>("baseURL");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("onDeviceUsable");
    QTest::addColumn<ParseSource>("source");
    QTest::addColumn<QString>("note");
    const QByteArray prose = FakeModelServer::chatBody(u"好的，我帮你安排了。"_s);
    // The request succeeds with status 200 but its text holds no JSON, so the note speaks of the
    // format and not of an unreachable model.
    QTest::newRow("unreadable reply, on-device answers")
        << QString() << 200 << prose << true << ParseSource::onDevice() << u"大模型返回格式异常"_s;
    // With the on-device model off as well, the rules are the last resort, and the note still
    // tells why the cloud gave nothing.
    QTest::newRow("401, on-device off") << QString() << 401 << QByteArray() << false << ParseSource::local()
                                        << u"大模型不可用：API Key 无效（401）"_s;
    QTest::newRow("503, on-device answers") << QString() << 503 << QByteArray() << true << ParseSource::onDevice()
                                            << u"大模型不可用：接口返回 503"_s;
    // The 200 and its body are never served, because the address is refused before anything is
    // sent.
    QTest::newRow("key over plain http refused")
        << u"http://192.168.1.5:8080"_s << 200 << prose << true << ParseSource::onDevice()
        << u"大模型不可用：接口地址不是 https，为保护 API Key，不向本机以外的 http 地址发送请求"_s;
}

void IntentEngineTest::cloudFailuresFallBack()
{
    QFETCH(QString, baseURL);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, onDeviceUsable);
    QFETCH(ParseSource, source);
    QFETCH(QString, note);
    ModelRig rig;
    if (!baseURL.isEmpty())
        rig.settings().setLlmBaseURL(baseURL);
    // Set for every row, and the plain http row needs it: the refusal is there to protect the key.
    rig.settings().setAPIKey(u"sk-test"_s);
    rig.server.answer(status, body);
    if (onDeviceUsable)
        rig.onDeviceAnswers(uR"({"intent":"create","title":"周会","time":"15:00"})"_s);
    IntentEngine engine(rig.settings(), rig.network, &rig.onDevice, fixedNow);
    const ParseOutcome outcome = parse(engine, u"下午三点开周会"_s);
    QCOMPARE(outcome.source, source);
    // The note is kept even when the on-device model steps in and the user gets a full answer.
    QCOMPARE(outcome.note, std::optional<QString>(note));
    QVERIFY(outcome.intent.as<CI::CreateMeeting>());
    // Exactly one request also means no retry after a 401 or 503; the refused address must produce
    // none.
    QCOMPARE(rig.server.requests.size(), baseURL.isEmpty() ? 1 : 0);
}

void IntentEngineTest::cloudUnknownEndsTheChain()
{
    ModelRig rig;
    // A well-formed "unknown" is an answer, not a failure, so the chain stops here and the
    // on-device reply prepared below goes unused.
    rig.server.answerContent(uR"({"intent":"unknown"})"_s);
    rig.onDeviceAnswers(uR"({"intent":"create","title":"别的会"})"_s);
    IntentEngine engine(rig.settings(), rig.network, &rig.onDevice, fixedNow);
    const QString text = u"明天下午三点开会"_s;
    const ParseOutcome outcome = parse(engine, text);
    // The intent comes from the rules, because unknown adds nothing in the merge, yet the source
    // still names the cloud model that was asked.
    QCOMPARE(outcome, (ParseOutcome{LocalIntentParser::parse(text, {u"工作"_s, u"家庭"_s}),
                                    ParseSource::cloud(u"deepseek-chat"_s), {}}));
    QVERIFY(rig.onDevice.asked.isEmpty());
}

void IntentEngineTest::cloudAnswerIsMergedWithTheRules()
{
    // No day word: the model's made-up day and reminder go, its title and
    // time stay.
    ModelRig rig;
    rig.server.answerContent(
        uR"({"intent":"create","title":"产品评审","date":"2026-03-12","time":"15:30","alarm_minutes_before":15})"_s);
    IntentEngine engine(rig.settings(), rig.network, &rig.onDevice, fixedNow);
    const ParseOutcome outcome = parse(engine, u"下午三点开会"_s);
    const auto create = outcome.intent.as<CI::CreateMeeting>();
    QVERIFY(create);
    QCOMPARE(create->draft.title, u"产品评审"_s);
    QCOMPARE(create->draft.day, std::nullopt);
    // The model's 15:30 stands although the sentence says three o'clock; times are not checked
    // against the text.
    QCOMPARE(create->draft.time, (TimeSpec{15, 30, false}));
    QCOMPARE(create->draft.alarm, AlarmSpec::unspecified());
}

void IntentEngineTest::goneContextIsNeverCalled()
{
    ModelRig rig;
    // The server takes the request but holds back its reply, so the context is destroyed while the
    // answer is still pending.
    rig.server.response.behaviour = FakeModelServer::Behaviour::stall;
    IntentEngine engine(rig.settings(), rig.network, &rig.onDevice, fixedNow);
    // Outlives both contexts, because the callbacks write to it by reference.
    bool called = false;
    {
        QObject context;
        engine.parse(u"下午三点开会"_s, {}, &context, [&](ParseOutcome) { called = true; });
        // Waits until the request has really reached the server; otherwise the context could go
        // before anything was sent.
        QTRY_COMPARE(rig.server.requests.size(), 1);
    }
    {
        QObject context;
        // The rules need no network, yet their result must not be delivered inside parse either:
        // the context dies right after the call, and the callback has to stay silent.
        rig.settings().setParseMode(ParseMode::localOnly);
        engine.parse(u"下午三点开会"_s, {}, &context, [&](ParseOutcome) { called = true; });
    }
    // Gives queued deliveries time to run, so that a wrong callback would be seen by the check
    // below.
    QTest::qWait(100);
    QVERIFY(!called);
}

// Needs no GUI, but the core application this creates supplies the event loop for the network
// replies and queued results.
QTEST_GUILESS_MAIN(IntentEngineTest)
#include "IntentEngineTest.moc"
