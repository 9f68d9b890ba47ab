/*
 * Sends one system and one user message to a chat-completions endpoint and returns the text of the
 * first choice or an error. complete() checks the address, posts the request and collects the body
 * through the reply's signals, under a size cap and a deadline. When the reply finishes,
 * readReply() sorts the result into transport error, HTTP status or body, and replyText() parses
 * the body. The callbacks of one request share its body and the reason for an early end.
 */
#include "ChatCompletionClient.h"

#include "text/Text.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

namespace vellora {

namespace {

const QString invalidEndpoint = QStringLiteral("接口地址无效");
const QString noContent = QStringLiteral("接口没有返回内容");
const QString badBody = QStringLiteral("接口返回的数据格式不正确");
const QString tooMuchData = QStringLiteral("接口返回的数据过多");
const QString plainHTTPRefused = QStringLiteral("接口地址不是 https，为保护 API Key，不向本机以外的 http 地址发送请求");

QString transportDescription(QNetworkReply::NetworkError code)
{
    switch (code) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("无法连接到服务器");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("找不到服务器");
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        // A request is cancelled only by its own time-out: one whose caller
        // went away is never reported.
        return QStringLiteral("请求超时");
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return QStringLiteral("网络连接已中断");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("无法建立安全连接");
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::TooManyRedirectsError:
        return QStringLiteral("接口跳转到了其他地址，已拒绝");
    default:
        break;
    }
    if (code >= QNetworkReply::ProxyConnectionRefusedError && code <= QNetworkReply::UnknownProxyError)
        return QStringLiteral("无法通过代理服务器连接");
    return QStringLiteral("网络请求失败");
}

// Qt reports an HTTP status it received as an error of the content, protocol
// or server range; below that the reply never completed, whatever status its
// headers carried.
bool statusWasReceived(const QNetworkReply &reply)
{
    const auto error = reply.error();
    if (!reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return false;
    // A 404 lies in the content range and counts as received; a connection closed halfway through
    // the body does not, even with a 200 in its headers. ProtocolFailure lies above the threshold
    // but means a broken exchange, hence its exclusion.
    return error == QNetworkReply::NoError
        || (error >= QNetworkReply::ContentAccessDenied && error != QNetworkReply::ProtocolFailure);
}

// Why the client itself ended a request before the reply was complete.
enum class Cut { none, deadline, tooLarge };

Outcome<QString> readReply(QNetworkReply &reply, Cut cut, const QByteArray &body)
{
    // Looked at first, because both cuts abort the reply and leave it with a cancellation error,
    // which would otherwise read as a time-out even for a body that was too large.
    switch (cut) {
    case Cut::deadline:
        return Outcome<QString>::failure(ChatCompletionClient::TransportError(
            QNetworkReply::TimeoutError, transportDescription(QNetworkReply::TimeoutError)));
    case Cut::tooLarge:
        return Outcome<QString>::failure(ChatCompletionClient::DecodingError(tooMuchData));
    case Cut::none:
        break;
    }
    if (!statusWasReceived(reply)) {
        if (reply.error() == QNetworkReply::NoError)
            return Outcome<QString>::failure(ChatCompletionClient::statusError(0));
        return Outcome<QString>::failure(
            ChatCompletionClient::TransportError(reply.error(), transportDescription(reply.error())));
    }
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200)
        return Outcome<QString>::failure(ChatCompletionClient::statusError(status));
    // replyText() reports by throwing. The exception is packed into the outcome because this runs
    // within a slot, and exceptions must not escape into Qt's event loop.
    try {
        return ChatCompletionClient::replyText(body);
    } catch (...) {
        return Outcome<QString>::failure(std::current_exception());
    }
}

template <typename Error>
void deliverLater(QObject *context, const Completion<QString> &done, Error error)
{
    QMetaObject::invokeMethod(
        context, [done, error] { done(Outcome<QString>::failure(error)); }, Qt::QueuedConnection);
}

} // namespace

ChatCompletionClient::TransportError::TransportError(QNetworkReply::NetworkError code, QString description)
    : ModelError(std::move(description))
    , m_code(code)
{
}

// Strips trailing slashes, then adds /v1 unless the text already has it. A base ending in /v1/
// gives /v1/chat/completions, and so does a bare host. An empty base gives a text without scheme
// or host, which complete() refuses.
QString ChatCompletionClient::endpoint(const QString &baseURL)
{
    QString text = halvero::Text::trimmingWhitespaceAndNewlines(baseURL);
    while (text.endsWith(u'/'))
        text.chop(1);
    if (text.endsWith(u"/v1") || text.contains(u"/v1/"))
        return text + u"/chat/completions"_s;
    return text + u"/v1/chat/completions"_s;
}

bool ChatCompletionClient::isLoopback(const QString &baseURL)
{
    const QUrl url(endpoint(baseURL), QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString host = url.host();
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress address;
    // setAddress() takes literal IP addresses and looks up no names, so a host name other than
    // localhost is not local, wherever it resolves to.
    return address.setAddress(host) && address.isLoopback();
}

QJsonObject ChatCompletionClient::requestBody(const QString &system, const QString &user) const
{
    const QJsonArray messages{QJsonObject{{u"role"_s, u"system"_s}, {u"content"_s, system}},
                              QJsonObject{{u"role"_s, u"user"_s}, {u"content"_s, user}}};
    // Streaming is off because replyText() expects the whole body to be one JSON document.
    QJsonObject body{{u"model"_s, model}, {u"temperature"_s, 0}, {u"stream"_s, false}, {u"messages"_s, messages}};
    if (json)
        body.insert(u"response_format", QJsonObject{{u"type"_s, u"json_object"_s}});
    if (maxTokens)
        body.insert(u"max_tokens", *maxTokens);
    return body;
}

QString ChatCompletionClient::replyText(const QByteArray &body)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        throw DecodingError(badBody);
    const QJsonValue choices = document.object().value(u"choices");
    if (!choices.isArray())
        throw DecodingError(badBody);
    // Every choice must have the expected shape, not only the first one read.
    std::optional<QString> first;
    bool isFirst = true;
    for (const QJsonValue &choice : choices.toArray()) {
        const QJsonValue message = choice.toObject().value(u"message");
        if (!choice.isObject() || !message.isObject())
            throw DecodingError(badBody);
        const QJsonValue content = message.toObject().value(u"content");
        // Missing or null content is an accepted shape. If the first choice lacks text, the call
        // still ends in noContent even when a later choice has some; an empty string is returned
        // as it is.
        if (!content.isUndefined() && !content.isNull() && !content.isString())
            throw DecodingError(badBody);
        if (isFirst && content.isString())
            first = content.toString();
        isFirst = false;
    }
    if (!first)
        throw LLMError(noContent);
    return *first;
}

ChatCompletionClient::LLMError ChatCompletionClient::statusError(int status)
{
    switch (status) {
    case 401:
        return LLMError(QStringLiteral("API Key 无效（401）"));
    case 402:
        return LLMError(QStringLiteral("账户余额不足（402）"));
    case 429:
        return LLMError(QStringLiteral("请求过于频繁（429）"));
    default:
        return LLMError(QStringLiteral("接口返回 ") + QString::number(status));
    }
}

QNetworkAccessManager &ChatCompletionClient::loader()
{
    // A network manager may be used only in its own thread, so each thread has one. On the
    // application's thread the application owns it, and the QPointer notices its deletion so that
    // the next call makes another. Elsewhere it has no parent, since parent and child must live in
    // the same thread.
    static thread_local QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        QCoreApplication *app = QCoreApplication::instance();
        manager = new QNetworkAccessManager(app && app->thread() == QThread::currentThread() ? app : nullptr);
    }
    return *manager;
}

void ChatCompletionClient::complete(const QString &system, const QString &user, QObject *context,
                                    Completion<QString> done) const
{
    Q_ASSERT(context);
    const QString text = endpoint(baseURL);
    const QUrl url(text, QUrl::StrictMode);
    // The scheme is compared as written: QUrl lowers its case.
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty() || !text.startsWith(u"http"))
        return deliverLater(context, done, LLMError(invalidEndpoint));
    // Without a key, plain http may go to any host; with one, only to this machine.
    if (!apiKey.isEmpty() && url.scheme() != u"https" && !isLoopback(baseURL))
        return deliverLater(context, done, LLMError(plainHTTPRefused));

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (!apiKey.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + apiKey.toUtf8());
    // Seconds become milliseconds: 20 gives 20000. The lower bound keeps the value from becoming
    // 0, which would switch the transfer time-out off, and the upper one keeps the cast within
    // int.
    request.setTransferTimeout(int(qBound(1.0, timeout * 1000, double(INT_MAX))));
    // The key must not follow a redirect to another host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);

    QNetworkReply *reply =
        loader().post(request, QJsonDocument(requestBody(system, user)).toJson(QJsonDocument::Compact));
    // Without a bound the network thread takes all a server sends, however
    // far ahead of the reads below, and goes on after the cap cut it off. A
    // request with a body starts on the loop's next turn, and a bound set
    // before that start never reaches the network thread: it is set behind it.
    QMetaObject::invokeMethod(reply, [reply] { reply->setReadBufferSize(readWindow); }, Qt::QueuedConnection);
    QPointer<QObject> guard(context);
    // The transfer time-out above only notices silence; a reply that keeps
    // trickling, or never ends, is cut here.
    const auto cut = std::make_shared<Cut>(Cut::none);
    const auto body = std::make_shared<QByteArray>();
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, [reply, cut] {
        *cut = Cut::deadline;
        // The reason is stored before this call because abort() emits finished() before it
        // returns, and that slot reads the reason.
        reply->abort();
    });
    deadline->start(int(qBound(1.0, timeout * 1000, double(INT_MAX))));
    // Read as it comes, one byte past the cap at most.
    const auto take = [reply, cut, body] {
        // The finished slot calls take again after an abort; by then the reply is closed and the
        // body no longer matters.
        if (*cut != Cut::none || !reply->isOpen())
            return;
        body->append(reply->read(std::min<qint64>(reply->bytesAvailable(), replyCap + 1 - body->size())));
        // A missing length header converts to 0 and does not trip the check. Too large an
        // announced length ends the request on the headers alone, as metaDataChanged also leads
        // here.
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (announced > replyCap || body->size() > replyCap) {
            *cut = Cut::tooLarge;
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, take);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, take);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, guard, done, cut, body, deadline, take] {
        deadline->stop();
        // Picks up bytes still waiting in the reply. This may be what takes the body over the cap,
        // and readReply() then reports it.
        take();
        // Deferred, since this is the reply's own signal and readReply() still needs the object.
        reply->deleteLater();
        if (!guard)
            return;
        Outcome<QString> outcome = readReply(*reply, *cut, *body);
        // Runs done in context's thread: at once if that is the current one, else through its
        // event loop.
        QMetaObject::invokeMethod(guard.data(), [done, outcome] { done(outcome); });
    });
    // Qt clears QPointers before it emits destroyed(), so the finished() that this abort sets off
    // finds the guard empty and done is not called.
    QObject::connect(context, &QObject::destroyed, reply, &QNetworkReply::abort);
}

} // namespace vellora
