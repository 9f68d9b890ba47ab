#pragma once

#include "Platform/Outcome.h"

#include <QJsonObject>
#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;

namespace vellora {

// One question to an OpenAI-style chat-completions endpoint: a system and a
// user message in, the first reply's text out. The caller builds a client per
// request from the settings and decides itself whether to ask and what to do
// when asking fails.
struct ChatCompletionClient {
    // Refusals and statuses of the endpoint, with the text the user sees.
    using LLMError = vellora::LLMError;
    // The request did not complete: no connection, time-out, dropped reply.
    class TransportError : public ModelError {
    public:
        TransportError(QNetworkReply::NetworkError code, QString description);
        QNetworkReply::NetworkError code() const { return m_code; }

    private:
        QNetworkReply::NetworkError m_code;
    };
    // A 200 reply whose body is not the expected JSON.
    class DecodingError : public ModelError {
    public:
        using ModelError::ModelError;
    };

    QString baseURL;
    // Empty: no Authorization header.
    QString apiKey;
    QString model;
    // Seconds the whole request may take, from sending to the reply's last
    // byte: a server that keeps a reply trickling is given up too.
    double timeout = 60;
    bool json = false;
    std::optional<int> maxTokens;

    // Sends the request and calls done once, later, on context's thread; a
    // refused request makes no traffic. Nothing is called once context is
    // gone, and the request is then abandoned.
    void complete(const QString &system, const QString &user, QObject *context, Completion<QString> done) const;

    // The most of a reply ever read. No chat answer comes near it; a reply
    // past it is given up rather than buffered.
    static constexpr qint64 replyCap = qint64(8) << 20;
    // The most a reply holds before it is read out; the network stops taking
    // data from a server that sends faster than the app reads.
    static constexpr qint64 readWindow = 256 * 1024;

    // The endpoint text for a base URL as the user typed it.
    static QString endpoint(const QString &baseURL);
    // Whether the base URL's host is this machine: localhost, 127.0.0.0/8 or
    // ::1. Only the host counts, never a look-alike elsewhere in the text.
    static bool isLoopback(const QString &baseURL);
    QJsonObject requestBody(const QString &system, const QString &user) const;
    // The first choice's content of a 200 body. Throws DecodingError or
    // LLMError.
    static QString replyText(const QByteArray &body);
    // The error for a status other than 200.
    static LLMError statusError(int status);

    // The loader every request of this thread goes through.
    static QNetworkAccessManager &loader();
};

} // namespace vellora
