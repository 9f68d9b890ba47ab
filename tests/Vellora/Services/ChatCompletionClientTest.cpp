/*
 * Checks the HTTP client that sends a system text and a user text to a chat-completions endpoint
 * and gives back the reply's text or a typed error. Apart from the host check, which needs no
 * traffic, the tests run against local servers: they script a reply, start the request, let the
 * event loop run until it ends, and compare the outcome with what the server recorded. They cover
 * what is refused before sending, what a request holds, and how replies, redirects, stalls and
 * oversized bodies end. The completion must come exactly once, or not at all once its context
 * object is gone.
 */
#include "FakeModelServer.h"
#include "FloodServer.h"
#include "PeakMemory.h"

#include "Services/ChatCompletionClient.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace vellora;

namespace {

// Runs one request to the end and hands back how it ended.
Outcome<QString> run(const ChatCompletionClient &client, const QString &system = u"系统"_s,
                     const QString &user = u"用户"_s)
{
    QObject context;
    std::optional<Outcome<QString>> result;
    int calls = 0;
    client.complete(system, user, &context, [&](Outcome<QString> outcome) {
        ++calls;
        result = std::move(outcome);
    });
    // The QTest check macros return without a value, so they cannot be used in a function that
    // returns an Outcome. A request that hangs therefore stops the whole program.
    if (!QTest::qWaitFor([&] { return result.has_value(); }, 10000))
        qFatal("the request never ended");
    // Keeps the event loop running a little longer, so that a second call of the completion is
    // counted. Returning at once would hide it.
    QTest::qWait(20);
    if (calls != 1)
        qFatal("the completion was called %d times", calls);
    return *result;
}

ChatCompletionClient clientFor(const QString &baseURL, const QString &key = {})
{
    ChatCompletionClient client;
    client.baseURL = baseURL;
    client.apiKey = key;
    client.model = u"deepseek-chat"_s;
    // In seconds, and as long as run() waits, so a test that expects a time-out through run() has
    // to set a shorter one.
    client.timeout = 10;
    client.json = true;
    return client;
}

enum class ErrorKind { none, llm, transport, decoding };

// An outcome that failed throws its error from value(), so the type that is caught tells the kind.
// An exception of any other type passes through to the caller.
ErrorKind kindOf(const Outcome<QString> &outcome)
{
    try {
        outcome.value();
        return ErrorKind::none;
    } catch (const ChatCompletionClient::LLMError &) {
        return ErrorKind::llm;
    } catch (const ChatCompletionClient::TransportError &) {
        return ErrorKind::transport;
    } catch (const ChatCompletionClient::DecodingError &) {
        return ErrorKind::decoding;
    }
}

} // namespace

// Needed for the data columns of these types. Both macros stand outside the unnamed namespace and
// before the first addColumn that uses them.
Q_DECLARE_METATYPE(ErrorKind)
Q_DECLARE_METATYPE(FakeModelServer::Behaviour)

class ChatCompletionClientTest : public QObject {
    Q_OBJECT

private slots:
    void endpointPath_data();
    void endpointPath();
    void loopbackIsDecidedByTheHost_data();
    void loopbackIsDecidedByTheHost();
    void requestCarriesTheContract_data();
    void requestCarriesTheContract();
    void replies_data();
    void replies();
    void refusedBeforeAnyTraffic_data();
    void refusedBeforeAnyTraffic();
    void keyGoesOverPlainHTTPOnlyToLoopback();
    void redirectsStayOnTheSameOrigin();
    void goneContextIsNeverCalled();
    void slowOrEndlessRepliesAreCut_data();
    void slowOrEndlessRepliesAreCut();
    void endlessReplyKeepsMemoryBoundedWhileTheAppIsBusy();
};

// Slashes at the end are dropped, /v1 is added unless the path already holds v1 as a whole
// segment, and /chat/completions follows. So /api/v1/openai keeps the v1 it has in the middle,
// while /v10 and /v2 do not count and become /v10/v1/chat/completions and /v2/v1/chat/completions.
void ChatCompletionClientTest::endpointPath_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("path");
    QTest::newRow("host only") << u""_s << u"/v1/chat/completions"_s;
    QTest::newRow("host and slash") << u"/"_s << u"/v1/chat/completions"_s;
    QTest::newRow("host and slashes") << u"///"_s << u"/v1/chat/completions"_s;
    QTest::newRow("ends in v1") << u"/v1"_s << u"/v1/chat/completions"_s;
    QTest::newRow("ends in v1 and slashes") << u"/v1//"_s << u"/v1/chat/completions"_s;
    QTest::newRow("v1 inside") << u"/api/v1/openai"_s << u"/api/v1/openai/chat/completions"_s;
    QTest::newRow("prefix before v1") << u"/proxy/v1"_s << u"/proxy/v1/chat/completions"_s;
    QTest::newRow("other version") << u"/v2"_s << u"/v2/v1/chat/completions"_s;
    QTest::newRow("other path") << u"/openai"_s << u"/openai/v1/chat/completions"_s;
    QTest::newRow("v10 is not v1") << u"/v10"_s << u"/v10/v1/chat/completions"_s;
}

void ChatCompletionClientTest::endpointPath()
{
    QFETCH(QString, base);
    QFETCH(QString, path);
    FakeModelServer server;
    server.answerContent(u"好"_s);
    // Spaces and line ends around the base URL change nothing.
    const Outcome<QString> outcome = run(clientFor(u" \n"_s + server.url(base) + u"\t\n"_s));
    QCOMPARE(outcome.errorDescription(), QString());
    QCOMPARE(server.requests.size(), 1);
    QCOMPARE(server.requests[0].method, "POST");
    QCOMPARE(QString::fromUtf8(server.requests[0].path), path);
}

// The host as a whole decides. A plain search of the text would also accept the rows with a
// loopback name in the path, the query, a subdomain or the user part, and the client would then
// send a key over plain http to a remote machine.
void ChatCompletionClientTest::loopbackIsDecidedByTheHost_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<bool>("loopback");
    QTest::newRow("localhost") << u"http://localhost:11434"_s << true;
    QTest::newRow("localhost upper case") << u"http://LocalHost/v1"_s << true;
    QTest::newRow("127.0.0.1") << u"http://127.0.0.1:8080/v1"_s << true;
    // The whole 127 block is loopback, not just the usual address in it.
    QTest::newRow("elsewhere in 127/8") << u"http://127.8.9.10"_s << true;
    QTest::newRow("::1") << u"http://[::1]:8000"_s << true;
    QTest::newRow("spaces around") << u"  http://127.0.0.1 "_s << true;
    QTest::newRow("remote") << u"https://api.deepseek.com"_s << false;
    QTest::newRow("loopback in the path") << u"https://evil.example/127.0.0.1/v1"_s << false;
    QTest::newRow("loopback in the query") << u"https://evil.example/v1?h=localhost"_s << false;
    QTest::newRow("loopback as a subdomain") << u"http://127.0.0.1.evil.example"_s << false;
    QTest::newRow("localhost as a prefix") << u"http://localhost.evil.example"_s << false;
    // What stands before the @ is a user name; the host is what follows it.
    QTest::newRow("loopback as user name") << u"http://localhost@evil.example"_s << false;
    // A private address is still another machine, so a request to it leaves this one.
    QTest::newRow("private address") << u"http://192.168.1.5:8080"_s << false;
    QTest::newRow("empty") << u""_s << false;
}

void ChatCompletionClientTest::loopbackIsDecidedByTheHost()
{
    QFETCH(QString, base);
    QFETCH(bool, loopback);
    QCOMPARE(ChatCompletionClient::isLoopback(base), loopback);
}

// The members column is the complete list of keys in the body, so an extra key, or an unused
// option sent as null, fails the test. response_format appears only in JSON mode and max_tokens
// only when a limit is set.
void ChatCompletionClientTest::requestCarriesTheContract_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("json");
    QTest::addColumn<std::optional<int>>("maxTokens");
    QTest::addColumn<QStringList>("members");
    const QStringList plain{u"messages"_s, u"model"_s, u"stream"_s, u"temperature"_s};
    QTest::newRow("plain, no key") << QString() << false << std::optional<int>() << plain;
    QTest::newRow("json with key") << u"sk-test"_s << true << std::optional<int>()
                                   << plain + QStringList{u"response_format"_s};
    QTest::newRow("token limit") << u"sk-test"_s << false << std::optional<int>(4096)
                                 << plain + QStringList{u"max_tokens"_s};
}

void ChatCompletionClientTest::requestCarriesTheContract()
{
    QFETCH(QString, key);
    QFETCH(bool, json);
    QFETCH(std::optional<int>, maxTokens);
    QFETCH(QStringList, members);
    FakeModelServer server;
    server.answerContent(u"{}"_s);
    ChatCompletionClient client = clientFor(server.url(), key);
    client.json = json;
    client.maxTokens = maxTokens;
    client.model = u"qwen2.5"_s;
    QCOMPARE(run(client, u"你是助手"_s, u"明天开会"_s).value(), u"{}"_s);

    QCOMPARE(server.requests.size(), 1);
    const FakeModelServer::Request &request = server.requests[0];
    QCOMPARE(request.headers.value("content-type"), "application/json");
    // Without a key the header must be missing altogether, not sent with an empty value.
    QCOMPARE(request.headers.contains("authorization"), !key.isEmpty());
    if (!key.isEmpty())
        QCOMPARE(request.headers.value("authorization"), "Bearer " + key.toUtf8());
    // Compact JSON on one line.
    QVERIFY(!request.body.contains('\n'));
    const QJsonObject body = request.json();
    QStringList keys = body.keys();
    // The rows append their optional key at the end of the list, while QJsonObject returns its
    // keys in its own order, so both sides are sorted before they are compared.
    keys.sort();
    members.sort();
    QCOMPARE(keys, members);
    QCOMPARE(body.value(u"model"), u"qwen2.5"_s);
    QVERIFY(body.value(u"temperature").isDouble());
    QCOMPARE(body.value(u"temperature").toDouble(), 0.0);
    QCOMPARE(body.value(u"stream"), false);
    const QJsonArray messages = body.value(u"messages").toArray();
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages[0].toObject(), (QJsonObject{{u"role"_s, u"system"_s}, {u"content"_s, u"你是助手"_s}}));
    QCOMPARE(messages[1].toObject(), (QJsonObject{{u"role"_s, u"user"_s}, {u"content"_s, u"明天开会"_s}}));
    if (json)
        QCOMPARE(body.value(u"response_format").toObject(), (QJsonObject{{u"type"_s, u"json_object"_s}}));
    if (maxTokens)
        QCOMPARE(body.value(u"max_tokens").toInt(), *maxTokens);
}

void ChatCompletionClientTest::replies_data()
{
    QTest::addColumn<FakeModelServer::Behaviour>("behaviour");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<ErrorKind>("kind");
    QTest::addColumn<QString>("text"); // the reply, or the error's description
    using B = FakeModelServer::Behaviour;
    const QByteArray untrimmed = FakeModelServer::chatBody(u"  {\"intent\":\"unknown\"}\n"_s);
    // The spaces and the line end around the content come back as they were sent; trimming is up
    // to the caller.
    QTest::newRow("200") << B::respond << 200 << untrimmed << ErrorKind::none << u"  {\"intent\":\"unknown\"}\n"_s;
    // An empty text is a valid reply, unlike the null and missing content further down, which are
    // errors.
    QTest::newRow("200 empty content") << B::respond << 200 << FakeModelServer::chatBody({}) << ErrorKind::none
                                       << QString();
    QTest::newRow("200 second choice ignored")
        << B::respond << 200
        << QByteArray(R"({"choices":[{"message":{"content":"一"}},{"message":{"content":"二"}}],"usage":{}})")
        << ErrorKind::none << u"一"_s;
    QTest::newRow("200 null content") << B::respond << 200
                                      << QByteArray(R"({"choices":[{"message":{"role":"assistant","content":null}}]})")
                                      << ErrorKind::llm << u"接口没有返回内容"_s;
    QTest::newRow("200 missing content") << B::respond << 200 << QByteArray(R"({"choices":[{"message":{}}]})")
                                         << ErrorKind::llm << u"接口没有返回内容"_s;
    // An empty list is well formed but holds no answer, so it counts as an LLMError, like null or
    // missing content. The rows after it break the format itself, by a missing member or a wrong
    // type, and are decoding errors.
    QTest::newRow("200 no choice") << B::respond << 200 << QByteArray(R"({"choices":[]})") << ErrorKind::llm
                                   << u"接口没有返回内容"_s;
    QTest::newRow("200 without choices") << B::respond << 200 << QByteArray(R"({"error":"busy"})")
                                         << ErrorKind::decoding << u"接口返回的数据格式不正确"_s;
    QTest::newRow("200 choice without message") << B::respond << 200 << QByteArray(R"({"choices":[{"text":"x"}]})")
                                                << ErrorKind::decoding << u"接口返回的数据格式不正确"_s;
    QTest::newRow("200 content not text") << B::respond << 200
                                          << QByteArray(R"({"choices":[{"message":{"content":42}}]})")
                                          << ErrorKind::decoding << u"接口返回的数据格式不正确"_s;
    QTest::newRow("200 not JSON") << B::respond << 200 << QByteArray("<html>busy</html>") << ErrorKind::decoding
                                  << u"接口返回的数据格式不正确"_s;
    const QByteArray good = FakeModelServer::chatBody(u"好"_s);
    // The body is a good reply on all the status rows from here on, so only the status can cause
    // the error. Even 201 is refused: 200 is the one status that counts as an answer.
    QTest::newRow("201") << B::respond << 201 << good << ErrorKind::llm << u"接口返回 201"_s;
    QTest::newRow("400") << B::respond << 400 << good << ErrorKind::llm << u"接口返回 400"_s;
    QTest::newRow("401") << B::respond << 401 << good << ErrorKind::llm << u"API Key 无效（401）"_s;
    QTest::newRow("402") << B::respond << 402 << good << ErrorKind::llm << u"账户余额不足（402）"_s;
    QTest::newRow("429") << B::respond << 429 << good << ErrorKind::llm << u"请求过于频繁（429）"_s;
    QTest::newRow("503") << B::respond << 503 << good << ErrorKind::llm << u"接口返回 503"_s;
    QTest::newRow("stalled") << B::stall << 0 << QByteArray() << ErrorKind::transport << u"请求超时"_s;
    QTest::newRow("dropped") << B::drop << 0 << QByteArray() << ErrorKind::transport << u"网络连接已中断"_s;
}

void ChatCompletionClientTest::replies()
{
    QFETCH(FakeModelServer::Behaviour, behaviour);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(ErrorKind, kind);
    QFETCH(QString, text);
    FakeModelServer server;
    server.response = {status, body, behaviour, {}};
    ChatCompletionClient client = clientFor(server.url(u"/v1"_s), u"sk-test"_s);
    // 0.3 seconds keeps the stalled row short, and the local server answers the other rows well
    // within it.
    client.timeout = 0.3;
    QElapsedTimer timer;
    timer.start();
    const Outcome<QString> outcome = run(client);
    QCOMPARE(kindOf(outcome), kind);
    QCOMPARE(kind == ErrorKind::none ? outcome.value() : outcome.errorDescription(), text);
    // Qt sends a request once more when the connection closes before any
    // answer; that is still one request as far as the caller knows.
    if (behaviour == FakeModelServer::Behaviour::drop)
        QVERIFY(!server.requests.isEmpty());
    else
        QCOMPARE(server.requests.size(), 1);
    // The bound is ten times the time-out, but far below the 10 seconds after which run() gives
    // up.
    if (behaviour == FakeModelServer::Behaviour::stall)
        QVERIFY2(timer.elapsed() < 3000, "the time-out did not end the stalled request");
}

// The %1 is filled with the address of a server that would answer, so these rows are refused for
// the form of the address and not because nobody listens there.
void ChatCompletionClientTest::refusedBeforeAnyTraffic_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("message");
    const QString invalid = u"接口地址无效"_s;
    const QString plain = u"接口地址不是 https，为保护 API Key，不向本机以外的 http 地址发送请求"_s;
    QTest::newRow("empty") << QString() << QString() << invalid;
    QTest::newRow("spaces only") << u"  \n"_s << QString() << invalid;
    QTest::newRow("ftp") << u"ftp://%1"_s << QString() << invalid;
    // The scheme is compared by case, so HTTP in capitals is refused although it names the same
    // protocol.
    QTest::newRow("upper-case scheme") << u"HTTP://%1"_s << QString() << invalid;
    QTest::newRow("no scheme") << u"%1"_s << QString() << invalid;
    // Over plain http a key would travel in the clear. Only loopback is exempt, so the private
    // address in the next row is refused too.
    QTest::newRow("key over plain http") << u"http://api.example.com"_s << u"sk-test"_s << plain;
    QTest::newRow("key over plain http to a private host") << u"http://192.168.1.5:8080/v1"_s << u"sk-test"_s
                                                           << plain;
}

void ChatCompletionClientTest::refusedBeforeAnyTraffic()
{
    QFETCH(QString, base);
    QFETCH(QString, key);
    QFETCH(QString, message);
    FakeModelServer server;
    server.answerContent(u"好"_s);
    const QString host = u"127.0.0.1:%1"_s.arg(server.port());
    // QString::arg() prints a warning when the text has no place marker, so it is called only on
    // the rows that have one.
    const Outcome<QString> outcome = run(clientFor(base.contains(u"%1") ? base.arg(host) : base, key));
    QCOMPARE(kindOf(outcome), ErrorKind::llm);
    QCOMPARE(outcome.errorDescription(), message);
    // This is proof for the rows that point at this server. For the other two addresses the test
    // relies on the kind and the message of the error.
    QVERIFY(server.requests.isEmpty());
}

void ChatCompletionClientTest::keyGoesOverPlainHTTPOnlyToLoopback()
{
    // A local server over plain http is the usual case and keeps its key.
    FakeModelServer server;
    server.answerContent(u"好"_s);
    const QString base = u"http://localhost:%1/v1"_s.arg(server.port());
    QCOMPARE(run(clientFor(base, u"sk-local"_s)).value(), u"好"_s);
    // value(0) gives an empty request when the list is empty, so a missing request shows up as a
    // mismatch and not as a read out of range.
    QCOMPARE(server.requests.value(0).headers.value("authorization"), "Bearer sk-local");
}

// A different port is a different origin, even on the same host, so the client must stop there. A
// redirect within the origin is followed with the key and the same body.
void ChatCompletionClientTest::redirectsStayOnTheSameOrigin()
{
    FakeModelServer server;
    FakeModelServer other;
    other.answerContent(u"偷到了"_s);
    // 307 asks for the same method and body at the new address, so following it would hand the key
    // and both texts to the other server.
    server.response = {307, {}, FakeModelServer::Behaviour::respond,
                       {{"Location", other.url(u"/v1/chat/completions"_s).toUtf8()}}};
    const Outcome<QString> refused = run(clientFor(server.url(), u"sk-test"_s));
    QCOMPARE(kindOf(refused), ErrorKind::transport);
    QCOMPARE(refused.errorDescription(), u"接口跳转到了其他地址，已拒绝"_s);
    QVERIFY(other.requests.isEmpty());

    // Forgets the request of the first half, so the counts and indexes below start from zero.
    server.requests.clear();
    // The queued reply is used first: request 0 gets the redirect and request 1 gets the text set
    // on the next line.
    server.queue = {{307, {}, FakeModelServer::Behaviour::respond, {{"Location", "/moved/v1/chat/completions"}}}};
    server.answerContent(u"好"_s);
    QCOMPARE(run(clientFor(server.url(), u"sk-test"_s)).value(), u"好"_s);
    QCOMPARE(server.requests.size(), 2);
    QCOMPARE(server.requests[1].path, "/moved/v1/chat/completions");
    QCOMPARE(server.requests[1].headers.value("authorization"), "Bearer sk-test");
    QCOMPARE(server.requests[1].body, server.requests[0].body);
}

void ChatCompletionClientTest::goneContextIsNeverCalled()
{
    FakeModelServer server;
    server.response.behaviour = FakeModelServer::Behaviour::stall;
    bool called = false;
    {
        QObject context;
        // The client is a temporary that dies at the end of this statement, while its request is
        // still running, so a request must not rely on the client object.
        clientFor(server.url()).complete(u"系统"_s, u"用户"_s, &context, [&](Outcome<QString>) { called = true; });
        // Waits until the request has reached the server, so the context is destroyed during the
        // request and not before it was sent.
        QTRY_COMPARE(server.requests.size(), 1);
    }
    // A refusal queued for a context that is gone is dropped too.
    {
        QObject context;
        // An empty address is refused without any traffic. The refusal must come through the event
        // loop: a direct call from complete() would find the context alive and set the flag.
        clientFor(QString()).complete(u"系统"_s, u"用户"_s, &context, [&](Outcome<QString>) { called = true; });
    }
    // Runs the event loop, since a callback that was wrongly kept could not show itself otherwise.
    QTest::qWait(100);
    QVERIFY(!called);
}

void ChatCompletionClientTest::endlessReplyKeepsMemoryBoundedWhileTheAppIsBusy()
{
    // The server writes from its own thread; the app's thread is held up
    // (a layout, a long paint) while the reply streams in.
    FloodServer server(FloodServer::Framing::chunked, "application/json");
    // Without a reset the peak could stem from an earlier test, and the growth measured below
    // would say nothing about this request.
    if (!PeakMemory::reset())
        QSKIP("the kernel does not let the peak memory be reset");
    const qint64 before = PeakMemory::now();
    QObject context;
    std::optional<Outcome<QString>> result;
    // Does not go through run(), because the thread has to be blocked between the start of the
    // request and its end.
    clientFor(server.url()).complete(u"系统"_s, u"用户"_s, &context, [&](Outcome<QString> outcome) {
        result = std::move(outcome);
    });
    QTRY_VERIFY(server.flowing());
    // Unlike QTest::qWait, this sleep does not run the event loop, so for half a second this
    // thread handles nothing while the server goes on writing. Without a limit on buffered data
    // the reply would pile up here.
    QThread::msleep(500);
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 10000);
    QCOMPARE(kindOf(*result), ErrorKind::decoding);
    QCOMPARE(result->errorDescription(), u"接口返回的数据过多"_s);
    // Measured as the peak and not as current use, because buffers already freed by now would not
    // show. The limit below, 48 << 20 bytes, is 48 MB, which leaves 40 MB of room above the cap.
    const qint64 grown = PeakMemory::peak() - before;
    qInfo("peak memory grew by %.1f MB; the server sent %.1f MB", grown / 1048576.0,
          server.bytesSent() / 1048576.0);
    // The cap is 8 MB; what the reply may hold besides is a small window.
    QVERIFY2(grown < qint64(48) << 20, qPrintable(QString::number(grown >> 20) + u" MB"_s));
}

// The slots defined after this macro still run, since the class above declares them.
QTEST_GUILESS_MAIN(ChatCompletionClientTest)
#include "ChatCompletionClientTest.moc"

// A reply that never stops coming, slowly or in bulk, ends with an error of
// its own and no partial text, within the deadline.
void ChatCompletionClientTest::slowOrEndlessRepliesAreCut_data()
{
    using B = FakeModelServer::Behaviour;
    QTest::addColumn<B>("behaviour");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<ErrorKind>("kind");
    QTest::addColumn<QString>("message");
    // Data keeps arriving, so a time-out that restarted with each piece would never end this
    // reply; the limit has to cover the whole request.
    QTest::newRow("dripping") << B::drip << QByteArray() << ErrorKind::transport << u"请求超时"_s;
    QTest::newRow("endless") << B::flood << QByteArray() << ErrorKind::decoding << u"接口返回的数据过多"_s;
    QByteArray huge = FakeModelServer::chatBody(u"长"_s);
    // Position 1 is just after the opening brace, so the body stays valid JSON and still holds a
    // good reply behind 20 MB of padding. Only its size can get it refused.
    huge.insert(1, "\"pad\":\"" + QByteArray(20 << 20, 'x') + "\",");
    QTest::newRow("20 MB") << B::respond << huge << ErrorKind::decoding << u"接口返回的数据过多"_s;
}

void ChatCompletionClientTest::slowOrEndlessRepliesAreCut()
{
    QFETCH(FakeModelServer::Behaviour, behaviour);
    QFETCH(QByteArray, body);
    QFETCH(ErrorKind, kind);
    QFETCH(QString, message);
    FakeModelServer server;
    server.response = {200, body, behaviour, {}};
    ChatCompletionClient client = clientFor(server.url());
    // Long enough that only the dripping reply meets it.
    client.timeout = behaviour == FakeModelServer::Behaviour::drip ? 1 : 10;
    QElapsedTimer timer;
    timer.start();
    const Outcome<QString> outcome = run(client);
    QCOMPARE(kindOf(outcome), kind);
    QCOMPARE(outcome.errorDescription(), message);
    // One bound fits all rows: the dripping reply ends at its 1 second limit, and the two large
    // ones must be cut by size, long before their 10 seconds are over.
    QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
}
