#pragma once

#include "aids/ArticleComposer.h"
#include "Platform/Outcome.h"
#include "records/Todos.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace vellora {

class NetworkMonitor;
class OnDeviceLLM;
class SettingsStore;

// The one front through which the manager window's features ask a language
// model for text: articles, tidied minutes and to-dos. It picks the model
// (the chat-completions endpoint of the settings, else the on-device model),
// builds the prompts with the core text tools and turns the reply into the
// caller's result or a Chinese message saying why nothing came back. Every
// operation reads the settings and the online flag afresh.
class AIService : public QObject {
    Q_OBJECT

public:
    class Failure : public ModelError {
    public:
        using ModelError::ModelError;
    };

    struct Article {
        QString title;
        QString body;
        QString source;
    };
    struct FormattedNote {
        QString markdown;
        QString source;
    };
    struct Todos {
        QList<halvero::TodoDraft> drafts;
        QString source;
    };

    static inline const QString onDeviceLabel = QStringLiteral("端侧模型");
    static inline const QString rulesLabel = QStringLiteral("离线规则");

    // onDevice defaults to the process's model.
    AIService(SettingsStore &settings, NetworkMonitor &network, OnDeviceLLM *onDevice = nullptr,
              QObject *parent = nullptr);

    // Why no model can be used at all; none when one can.
    std::optional<QString> unavailableReason();
    // Whether the base URL names this machine.
    bool isLocalEndpoint() const;
    bool cloudReady();
    // Whether the chat-completions endpoint is asked at all: never in the
    // local-only mode; otherwise online and with a key, except that a
    // server on this machine needs neither.
    static bool cloudReady(SettingsStore &settings, bool online);

    // Each operation calls done once, later, and not at all once context is
    // gone. The first two fail with the asked model's error, or Failure.
    void article(const QString &transcript, const QList<halvero::ArticleComposer::Pick> &picks, const QDateTime &now,
                 QObject *context, Completion<Article> done);
    void formatNote(const QString &title, const QString &markdown, QObject *context, Completion<FormattedNote> done);
    // The to-do operations never fail: the rules stand in for any model.
    void todos(const QString &text, const QDateTime &now, QObject *context, std::function<void(Todos)> done);
    // Exactly one draft per line, in the lines' order.
    void todos(const QStringList &lines, const QDateTime &now, QObject *context,
               std::function<void(QList<halvero::TodoDraft>)> done);

    // The idea organiser's prompt through the model chain (cloud, then the
    // on-device model), in JSON mode with no token limit. done gets the
    // reply and its label, or fails with why no model answered.
    void inspiration(const QString &user, QObject *context, Completion<std::pair<QString, QString>> done);

    // How results of the chat-completions model name their source.
    static QString cloudLabel(const QString &model);

private:
    struct Reply {
        QString text;
        QString source;
    };
    struct Request {
        double timeout;
        bool json;
        std::optional<int> maxTokens;
    };

    bool onDeviceUsable() const;
    // Cloud, then the on-device model; done runs only while context lives.
    void ask(const QString &system, const QString &user, Request request, QObject *context,
             Completion<Reply> done);
    void askOnDevice(const QString &system, const QString &user, const std::function<void(Outcome<Reply>)> &deliver);

    SettingsStore &m_settings;
    NetworkMonitor &m_network;
    OnDeviceLLM &m_onDevice;
};

} // namespace vellora
