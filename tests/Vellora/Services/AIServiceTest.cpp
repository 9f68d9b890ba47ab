#include "ModelRig.h"

#include "aids/NoteFormatter.h"
#include "Services/AIService.h"
#include "Services/ChatCompletionClient.h"
#include "aids/TodoParser.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace halvero;
using namespace vellora;

namespace {

// A fixed Tuesday, so that relative dates such as "tomorrow" give the same day on each run.
const QDateTime now(QDate(2026, 3, 10), QTime(9, 0));

// Long enough to pass the length check that articleTooShort trips. The heading becomes the title
// and must be gone from the body.
const QString article = u"# 周末徒步的收获\n\n这次徒步让我想明白了很多事情，尤其是关于节奏和耐心的部分，慢下来反而走得更远。"_s;

// Turns a call with a completion into a blocking one. The context is a local that lives until
// awaitResult returns, so the completion still has a live owner when it fills result. T cannot be
// deduced from a lambda, so callers name it.
template <typename T>
Outcome<T> await(const std::function<void(QObject *, Completion<T>)> &start)
{
    QObject context;
    std::optional<Outcome<T>> result;
    start(&context, [&](Outcome<T> outcome) { result = std::move(outcome); });
    return awaitResult(result);
}

} // namespace

class AIServiceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void readiness_data();
    void readiness();
    void cloudLabel_data();
    void cloudLabel();
    void articleChain_data();
    void articleChain();
    void articleTooShort();
    void formatNoteLimitIsCheckedBeforeAsking();
    void formatNoteValidatesTheReply();
    void todosFallBackToTheRules();
    void todosFromTheModel();
    void todosFromLinesKeepOneDraftPerLine();
    void todosFromNoLinesAskNothing();
};

void AIServiceTest::initTestCase()
{
    qputenv("TZ", "Asia/Shanghai");
}

// The reason is set exactly on the rows where neither the cloud nor the on-device model can be
// used. Three things rule out the cloud here: local-only mode, no key for a remote address, and a
// remote address while offline.
void AIServiceTest::readiness_data()
{
    QTest::addColumn<bool>("localOnly");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("baseURL"); // empty: the loopback server
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("onDevice");
    QTest::addColumn<bool>("cloudReady");
    QTest::addColumn<std::optional<QString>>("reason");
    const QString remote = u"https://api.deepseek.com"_s;
    QTest::newRow("cloud ready") << false << u"sk"_s << remote << true << false << true << std::optional<QString>();
    QTest::newRow("rules only") << true << u"sk"_s << remote << true << false << false
                                << std::optional(u"设置里选了“仅离线”，且 端侧模型不可用"_s);
    QTest::newRow("rules only, on-device usable")
        << true << u"sk"_s << remote << true << true << false << std::optional<QString>();
    QTest::newRow("no key") << false << QString() << remote << true << false << false
                            << std::optional(u"还没有填写大模型 API Key，去“设置 › 大模型”填写"_s);
    QTest::newRow("offline") << false << u"sk"_s << remote << false << false << false
                             << std::optional(u"当前离线，端侧模型也不可用"_s);
    // A loopback address needs neither a key nor the network, so the cloud path is ready with both
    // missing.
    QTest::newRow("loopback without key, offline")
        << false << QString() << QString() << false << false << true << std::optional<QString>();
    // Both loopback names stand in the path, but only the host counts, so the missing key still
    // rules this address out.
    QTest::newRow("loopback address only in the path")
        << false << QString() << u"https://proxy.example/127.0.0.1/localhost"_s << true << false << false
        << std::optional(u"还没有填写大模型 API Key，去“设置 › 大模型”填写"_s);
}

void AIServiceTest::readiness()
{
    QFETCH(bool, localOnly);
    QFETCH(QString, key);
    QFETCH(QString, baseURL);
    QFETCH(bool, online);
    QFETCH(bool, onDevice);
    QFETCH(bool, cloudReady);
    QFETCH(std::optional<QString>, reason);
    ModelRig rig;
    rig.settings().setParseMode(localOnly ? ParseMode::localOnly : ParseMode::automatic);
    rig.settings().setAPIKey(key);
    // Leaving the setting alone keeps the address of the rig's own server, which is why an empty
    // column also means a local endpoint below.
    if (!baseURL.isEmpty())
        rig.settings().setLlmBaseURL(baseURL);
    rig.setOnline(online);
    if (onDevice)
        rig.onDeviceAnswers(u"好"_s);
    AIService ai(rig.settings(), rig.network, &rig.onDevice);
    QCOMPARE(ai.cloudReady(), cloudReady);
    QCOMPARE(ai.unavailableReason(), reason);
    QCOMPARE(ai.isLocalEndpoint(), baseURL.isEmpty());

    // An operation with no usable model fails with the same reason and sends
    // nothing.
    if (reason) {
        const Outcome<AIService::Article> outcome = await<AIService::Article>([&](QObject *context, auto done) {
            ai.article(u"周末去徒步"_s, {}, now, context, done);
        });
        QCOMPARE(outcome.errorDescription(), *reason);
        QVERIFY_THROWS_EXCEPTION(AIService::Failure, outcome.value());
    }
    // This covers the loopback row too: asking whether the model is ready must not probe the
    // server.
    QVERIFY(rig.server.requests.isEmpty());
}

void AIServiceTest::cloudLabel_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("label");
    QTest::newRow("deepseek-chat") << u"deepseek-chat"_s << u"DeepSeek"_s;
    // The name is matched without regard to case and anywhere in the text; a name that does not
    // match is its own label.
    QTest::newRow("mixed case") << u"My-DeepSeek-R1"_s << u"DeepSeek"_s;
    QTest::newRow("other model") << u"Qwen2.5-72B"_s << u"Qwen2.5-72B"_s;
}

void AIServiceTest::cloudLabel()
{
    QFETCH(QString, model);
    QFETCH(QString, label);
    QCOMPARE(AIService::cloudLabel(model), label);
}

void AIServiceTest::articleChain_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("onDevice");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("error");
    // The on-device model is ready here as well, so an answer from the wrong model would show up
    // in the label.
    QTest::newRow("cloud answers") << 200 << true << u"周末徒步的收获"_s << u"DeepSeek"_s << QString();
    QTest::newRow("429, on-device answers") << 429 << true << u"周末徒步的收获"_s << u"端侧模型"_s << QString();
    // With no model left to ask, the cloud's own error reaches the caller instead of a general
    // one.
    QTest::newRow("401, on-device off") << 401 << false << QString() << QString() << u"API Key 无效（401）"_s;
}

void AIServiceTest::articleChain()
{
    QFETCH(int, status);
    QFETCH(bool, onDevice);
    QFETCH(QString, title);
    QFETCH(QString, label);
    QFETCH(QString, error);
    ModelRig rig;
    rig.settings().setAPIKey(u"sk-test"_s);
    // The failing rows carry a good article in the body too, so only the status can make the
    // service move on.
    rig.server.answer(status, FakeModelServer::chatBody(article));
    if (onDevice)
        rig.onDeviceAnswers(article);
    AIService ai(rig.settings(), rig.network, &rig.onDevice);
    const Outcome<AIService::Article> outcome = await<AIService::Article>(
        [&](QObject *context, auto done) { ai.article(u"周末去徒步，想明白了节奏"_s, {}, now, context, done); });
    // The description is empty on success, so this also proves that value() below will not throw
    // on the rows without an error.
    QCOMPARE(outcome.errorDescription(), error);
    if (error.isEmpty()) {
        QCOMPARE(outcome.value().title, title);
        QVERIFY(outcome.value().body.startsWith(u"这次徒步"_s));
        QCOMPARE(outcome.value().source, label);
    } else {
        QVERIFY_THROWS_EXCEPTION(ChatCompletionClient::LLMError, outcome.value());
    }
    // The on-device model is asked only after the cloud failed.
    QCOMPARE(rig.onDevice.asked.size(), onDevice && status != 200 ? 1 : 0);
    // One request on each row: a 429 is not sent to the cloud again before falling back.
    QCOMPARE(rig.server.requests.size(), 1);
    const QJsonObject body = rig.server.requests[0].json();
    QCOMPARE(body.value(u"max_tokens").toInt(), 4096);
    QVERIFY(!body.contains(u"response_format"));
}

void AIServiceTest::articleTooShort()
{
    ModelRig rig;
    // The reply is well formed with status 200, but its body has three characters, so it is
    // refused for its length alone.
    rig.server.answerContent(u"# 标题\n\n太短了"_s);
    AIService ai(rig.settings(), rig.network, &rig.onDevice);
    const Outcome<AIService::Article> outcome = await<AIService::Article>(
        [&](QObject *context, auto done) { ai.article(u"周末去徒步"_s, {}, now, context, done); });
    QCOMPARE(outcome.errorDescription(), u"大模型返回的内容太短，换个说法再试一次"_s);
}

// The limit, 30000 as the message gives it, is still allowed. The emoji with its skin tone is two
// code points and four UTF-16 units but counts as one: 30000 + 1 is refused, while 29999 + 1 is
// sent although the QString holds 30003 units. A check on QString::size() would refuse the second
// note.
void AIServiceTest::formatNoteLimitIsCheckedBeforeAsking()
{
    ModelRig rig;
    rig.server.answerContent(u"# 纪要"_s);
    AIService ai(rig.settings(), rig.network, &rig.onDevice);
    // Counted in characters as the user sees them: an emoji is one.
    const QString tooLong = QString(NoteFormatter::maxLength, u'字') + u"👍🏽"_s;
    const Outcome<AIService::FormattedNote> refused = await<AIService::FormattedNote>(
        [&](QObject *context, auto done) { ai.formatNote(u"周会"_s, tooLong, context, done); });
    QCOMPARE(refused.errorDescription(), u"纪要太长（超过 30000 字），先拆成几条再整理"_s);
    QVERIFY(rig.server.requests.isEmpty());

    // The outcome is not looked at, since this part only needs to see that a request went out.
    await<AIService::FormattedNote>([&](QObject *context, auto done) {
        ai.formatNote(u"周会"_s, QString(NoteFormatter::maxLength - 1, u'字') + u"👍🏽"_s, context, done);
    });
    QCOMPARE(rig.server.requests.size(), 1);
    const QJsonObject body = rig.server.requests[0].json();
    QCOMPARE(body.value(u"max_tokens").toInt(), 8192);
    QVERIFY(!body.contains(u"response_format"));
}

void AIServiceTest::formatNoteValidatesTheReply()
{
    ModelRig rig;
    AIService ai(rig.settings(), rig.network, &rig.onDevice);
    const QString original = u"周会记录\n\n- 讨论了发布时间\n- 设计稿见 https://example.com/design\n- 小王负责测试\n"_s;
    const QString tidied = u"## 周会记录\n\n- 讨论了发布时间\n- 设计稿见 https://example.com/design\n- 小王负责测试\n"_s;
    // The reply comes wrapped in a Markdown code fence, which must be stripped. Inside it only a
    // heading mark is new; the words and the link are all there, so the check against the original
    // passes.
    rig.server.answerContent(u"```markdown\n"_s + tidied + u"```"_s);
    const Outcome<AIService::FormattedNote> good = await<AIService::FormattedNote>(
        [&](QObject *context, auto done) { ai.formatNote(u"周会"_s, original, context, done); });
    QCOMPARE(good.value().markdown, NoteFormatter::clean(tidied));
    QCOMPARE(good.value().source, u"DeepSeek"_s);
    // Element 0 is the system message, so the user's text is element 1.
    QCOMPARE(rig.server.requests[0].json().value(u"messages").toArray()[1].toObject().value(u"content"),
             NoteFormatter::user(u"周会"_s, original));

    // The link has been replaced by words, so one link of the original is missing and the whole
    // reply is refused rather than returned with a loss.
    rig.server.answerContent(u"## 周会记录\n\n- 讨论了发布时间\n- 设计稿已定\n- 小王负责测试\n"_s);
    const Outcome<AIService::FormattedNote> lossy = await<AIService::FormattedNote>(
        [&](QObject *context, auto done) { ai.formatNote(u"周会"_s, original, context, done); });
    QCOMPARE(lossy.errorDescription(), u"整理结果漏掉了 1 个图片或链接，已保留原文"_s);
    QVERIFY_THROWS_EXCEPTION(AIService::Failure, lossy.value());
}

void AIServiceTest::todosFallBackToTheRules()
{
    const QString text = u"1. 明天下午3点前提交报告；2. 周五前把周报发给财务"_s;
    const QList<TodoDraft> rules = TodoParser(Calendar::chinaWeek()).parse(text, now);
    QVERIFY(rules.size() >= 2);
    // Blanks the ids so that drafts from two separate parses compare by content. The list is taken
    // by value, so the caller's drafts keep their ids.
    auto withoutIDs = [](QList<TodoDraft> drafts) {
        for (TodoDraft &draft : drafts)
            draft.id = QUuid();
        return drafts;
    };

    for (int status : {0, 200, 503}) {
        ModelRig rig;
        rig.settings().setAPIKey(u"sk-test"_s);
        // The comma puts both calls under the if. The remote address is needed because the rig's
        // loopback one counts as ready even when offline.
        if (status == 0)
            rig.setOnline(false), rig.settings().setLlmBaseURL(u"https://api.deepseek.com"_s);
        else
            rig.server.answer(status, FakeModelServer::chatBody(u"这不是 JSON"_s));
        AIService ai(rig.settings(), rig.network, &rig.onDevice);
        QObject context;
        std::optional<AIService::Todos> result;
        ai.todos(text, now, &context, [&](AIService::Todos todos) { result = todos; });
        const AIService::Todos todos = awaitResult(result);
        QCOMPARE(todos.source, u"离线规则"_s);
        QCOMPARE(withoutIDs(todos.drafts), withoutIDs(rules));
        QCOMPARE(rig.server.requests.size(), status == 0 ? 0 : 1);
    }
}

void AIServiceTest::todosFromTheModel()
{
    ModelRig rig;
    // A name without "deepseek" in it, so the source must be the model name itself.
    rig.settings().setLlmModel(u"qwen2.5"_s);
    rig.server.answerContent(uR"({"todos":[{"title":"发周报","owner":"me","due_date":"2026-03-11"}]})"_s);
    AIService ai(rig.settings(), rig.network, &rig.onDevice);
    QObject context;
    std::optional<AIService::Todos> result;
    ai.todos(u"明天发周报"_s, now, &context, [&](AIService::Todos todos) { result = todos; });
    const AIService::Todos todos = awaitResult(result);
    QCOMPARE(todos.source, u"qwen2.5"_s);
    QCOMPARE(todos.drafts.size(), 1);
    QCOMPARE(todos.drafts[0].title, u"发周报"_s);
    QCOMPARE(rig.server.requests[0].json().value(u"response_format").toObject().value(u"type"), u"json_object"_s);
}

void AIServiceTest::todosFromLinesKeepOneDraftPerLine()
{
    ModelRig rig;
    rig.server.answerContent(
        uR"({"todos":[{"index":3,"title":"模型三"},{"index":1,"title":"模型一"},{"index":1,"title":"又一个一"},{"index":9,"title":"多余"}]})"_s);
    AIService ai(rig.settings(), rig.network, &rig.onDevice);
    const QStringList lines{u"- [ ] 整理周报"_s, u"- [ ] 联系供应商"_s, u"- [ ] 预订会议室"_s};
    QObject context;
    std::optional<QList<TodoDraft>> result;
    ai.todos(lines, now, &context, [&](QList<TodoDraft> drafts) { result = drafts; });
    const QList<TodoDraft> drafts = awaitResult(result);
    QCOMPARE(drafts.size(), 3);
    QCOMPARE(drafts[0].title, u"模型一"_s);
    QCOMPARE(drafts[1].title, TodoParser(Calendar::chinaWeek()).parseLine(lines[1], now)->title);
    QCOMPARE(drafts[2].title, u"模型三"_s);
    const QString user =
        rig.server.requests[0].json().value(u"messages").toArray()[1].toObject().value(u"content").toString();
    // The lines are numbered from 1, matching the indexes expected back, and keep their checkbox
    // marks.
    QVERIFY(user.endsWith(u"1. - [ ] 整理周报\n2. - [ ] 联系供应商\n3. - [ ] 预订会议室"_s));

    // With no model, a line the rules cannot read is kept as it is.
    rig.setOnline(false);
    rig.settings().setLlmBaseURL(u"https://api.deepseek.com"_s);
    // Starts again from an empty optional, so the wait ends on the second answer and not on what
    // the first one left.
    result.reset();
    ai.todos(QStringList{u" 3月5日 "_s}, now, &context, [&](QList<TodoDraft> drafts) { result = drafts; });
    const QList<TodoDraft> plain = awaitResult(result);
    QCOMPARE(plain.size(), 1);
    // The line is nothing but a date, which leaves no words for a title. The raw text is kept,
    // spaces included, and the date is not used as the due day.
    QCOMPARE(plain[0].title, u" 3月5日 "_s);
    QCOMPARE(plain[0].owner, TodoOwner::me);
    QCOMPARE(plain[0].due, std::nullopt);
    QCOMPARE(plain[0].index, std::nullopt);
}

void AIServiceTest::todosFromNoLinesAskNothing()
{
    ModelRig rig;
    rig.server.answerContent(uR"({"todos":[]})"_s);
    AIService ai(rig.settings(), rig.network, &rig.onDevice);
    QObject context;
    std::optional<QList<TodoDraft>> result;
    ai.todos(QStringList(), now, &context, [&](QList<TodoDraft> drafts) { result = drafts; });
    // The completion must still be called for an empty list, or a caller waiting on it would never
    // go on.
    QVERIFY(awaitResult(result).isEmpty());
    QVERIFY(rig.server.requests.isEmpty());
}

QTEST_GUILESS_MAIN(AIServiceTest)
#include "AIServiceTest.moc"
