/*
 * Checks who gets to organise an idea and what the store keeps of the result. A capture goes
 * through the store to the AI service, which asks the loopback server, and falls back to the
 * on-device model or the offline rules when no usable answer comes. Reorganising an existing idea
 * is stricter: it either takes a model's answer or leaves the idea as it was and sets an error
 * message. Both finish through a callback, so the tests wait for that before reading the store,
 * whose first item is the newest idea.
 */
#include "InspirationsRig.h"

#include <QJsonArray>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace vellora;
using namespace vellora::test;

namespace {

const QString modelReply =
    uR"({"title":"一页纸周报","content":"把周报压缩成一页纸。","tags":["周报","效率"],"category":"工作灵感"})"_s;

} // namespace

class OrganizingChainTest : public QObject {
    Q_OBJECT

private slots:
    void labels_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("title");
        QTest::newRow("deepseek in any case") << u"DeepSeek-Chat"_s << modelReply << u"DeepSeek"_s
                                              << u"一页纸周报"_s;
        QTest::newRow("other name as configured") << u"Qwen-Max"_s << modelReply << u"Qwen-Max"_s
                                                  << u"一页纸周报"_s;
        QTest::newRow("prose falls to the rules") << u"deepseek-chat"_s << u"好的，这是一个很棒的想法。"_s
                                                  << u"离线整理"_s << u"周报改成一页纸"_s;
    }

    // Each row captures the same words, so a title of 一页纸周报 can only come from the model's reply,
    // while the words themselves as title show that the rules answered.
    void labels()
    {
        QFETCH(QString, model);
        QFETCH(QString, reply);
        QFETCH(QString, label);
        QFETCH(QString, title);
        InspirationsRig rig;
        rig.model.settings().setLlmModel(model);
        rig.model.server.answerContent(reply);
        auto store = rig.makeStore();
        InspirationsRig::captureAndWait(*store, u"周报改成一页纸"_s);
        // The prose row also expects one request: an unreadable reply is not asked for again
        // before the rules take over.
        QCOMPARE(rig.model.server.requests.size(), 1);
        const QJsonObject body = rig.model.server.requests.first().json();
        // The request carries the name exactly as configured; only the label shown to the user is
        // tidied, as with DeepSeek-Chat becoming DeepSeek.
        QCOMPARE(body.value(u"model"_s).toString(), model);
        QCOMPARE(body.value(u"response_format"_s).toObject().value(u"type"_s).toString(), u"json_object"_s);
        QVERIFY(!body.contains(u"max_tokens"_s));
        QCOMPARE(store->items().first().organizedBy, label);
        QCOMPARE(store->items().first().title, title);
    }

    void modelsThatCannotAnswerFallBack()
    {
        // Local-only: nothing is sent at all.
        InspirationsRig local;
        local.offline();
        // A good answer is ready on purpose: if the request were sent after all, the label would
        // not be the offline one.
        local.model.server.answerContent(modelReply);
        auto quiet = local.makeStore();
        InspirationsRig::captureAndWait(*quiet, u"周报改成一页纸"_s);
        QVERIFY(local.model.server.requests.isEmpty());
        QCOMPARE(quiet->items().first().organizedBy, InspirationStore::offlineLabel);

        // A dropped connection: the on-device model when it can answer, else the rules.
        InspirationsRig dropped;
        dropped.model.server.answer(200);
        dropped.model.server.response.behaviour = FakeModelServer::Behaviour::drop;
        auto store = dropped.makeStore();
        InspirationsRig::captureAndWait(*store, u"周报改成一页纸"_s);
        // Shows that the model was tried first, which sets this case apart from local-only, where
        // the same label appears with no request.
        QVERIFY(!dropped.model.server.requests.isEmpty());
        QCOMPARE(store->items().first().organizedBy, InspirationStore::offlineLabel);

        // The store and its service are kept while the settings change, so the switch must take
        // effect at the next capture without rebuilding either.
        dropped.model.settings().setUseOnDeviceModel(true);
        dropped.model.onDeviceAnswers(modelReply);
        InspirationsRig::captureAndWait(*store, u"周报改成一页纸"_s);
        QCOMPARE(store->items().first().organizedBy, u"端侧模型"_s);
        // The reply names the category by its title, 工作灵感, and the store must turn that into the
        // id.
        QCOMPARE(store->items().first().categoryID, u"work"_s);
    }

    void reorganisingRewritesOnlyTheOrganisedFields()
    {
        InspirationsRig rig;
        rig.offline();
        auto store = rig.makeStore();
        const QDateTime created(QDate(2025, 3, 3), QTime(9, 0));
        const QString recording = rig.dir.filePath(u"r.m4a"_s);
        QFile file(recording);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        InspirationsRig::captureAndWait(*store, u"周末可以试试骑车去海边"_s, recording, 3.0, u"life"_s, created);
        const Inspiration before = store->items().first();
        // Stands for the user's own choice after the capture. The copy in before was taken earlier
        // and does not hold it, so the category is later compared with the literal id.
        store->update(before.id, [](Inspiration &idea) { idea.categoryID = u"knowledge"_s; });

        // The rig was offline for the capture; without this the reorganising would not reach the
        // server.
        rig.model.settings().setParseMode(ParseMode::automatic);
        rig.model.server.answerContent(
            uR"({"title":"海边骑行","content":"周末骑车去海边。","tags":["骑行"],"category":"没有这个分类"})"_s);
        bool done = false;
        store->reorganize(before.id, [&] { done = true; });
        // Read before the event loop runs again, so the request is still under way and the store
        // names the idea's raw words as the ones being organised.
        QCOMPARE(store->organizing(), before.raw);
        QVERIFY(QTest::qWaitFor([&] { return done; }));
        const Inspiration after = store->items().first();
        QCOMPARE(after.title, u"海边骑行"_s);
        // Follows the labelling rule for whatever model the rig has configured, so the test does
        // not depend on that name.
        QCOMPARE(after.organizedBy, rig.model.settings().llmModel().toLower().contains(u"deepseek"_s)
                                        ? u"DeepSeek"_s
                                        : rig.model.settings().llmModel());
        // The model named no known category: the user's stays.
        QCOMPARE(after.categoryID, u"knowledge"_s);
        QCOMPARE(after.created, created);
        QCOMPARE(after.raw, before.raw);
        QCOMPARE(after.audioFile, before.audioFile);
        QCOMPARE(after.audioDuration, before.audioDuration);
        QVERIFY(!store->organizing());
        // The prompt reads date words as on the day of the idea.
        QVERIFY(rig.model.server.requests.first().body.contains("2025"));

        // Blank words would wipe the content: nothing changes, nothing is asked.
        store->update(before.id, [](Inspiration &idea) { idea.raw = u"  "_s; });
        // Taken after the raw words were blanked, so the comparison below covers the whole idea in
        // that state.
        const Inspiration blank = store->items().first();
        done = false;
        store->reorganize(before.id, [&] { done = true; });
        // There is no wait here: with nothing to ask, the callback must have run before reorganize
        // returned.
        QVERIFY(done);
        QCOMPARE(store->items().first(), blank);
        // The one request is the earlier, successful one.
        QCOMPARE(rig.model.server.requests.size(), 1);
    }

    // "用 AI 重新整理" asks the model by name: when none can be asked or
    // none answers readably, the idea keeps the model's earlier work and the
    // page's alert says what happened.
    void reorganisingWithoutAnAnswerKeepsTheIdea_data()
    {
        QTest::addColumn<QString>("endpoint"); // empty: the loopback server
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("message");
        // The status and reply would succeed if the server were asked; zero requests shows that
        // the missing key stops the call beforehand.
        QTest::newRow("no model configured")
            << u"https://api.example.com/v1"_s << 200 << modelReply << 0
            << u"还没有填写大模型 API Key，去“设置 › 大模型”填写。这条灵感没有改动。"_s;
        // An empty reply makes the test answer with the bare status instead of a model message.
        QTest::newRow("server error") << QString() << 500 << QString() << 1
                                      << u"大模型没有回应（接口返回 500）。这条灵感没有改动。"_s;
        QTest::newRow("prose") << QString() << 200 << u"好的，这是一个很棒的想法。"_s << 1
                               << u"大模型的回复读不出整理结果。这条灵感没有改动。"_s;
    }

    void reorganisingWithoutAnAnswerKeepsTheIdea()
    {
        QFETCH(QString, endpoint);
        QFETCH(int, status);
        QFETCH(QString, reply);
        QFETCH(int, requests);
        QFETCH(QString, message);
        InspirationsRig rig;
        rig.model.server.answerContent(modelReply);
        auto store = rig.makeStore();
        InspirationsRig::captureAndWait(*store, u"周报改成一页纸"_s);
        const Inspiration before = store->items().first();
        // Makes sure the idea holds the model's work and not the rules', which would have titled
        // it 周报改成一页纸. Otherwise a silent fallback to the rules could go unnoticed.
        QCOMPARE(before.title, u"一页纸周报"_s);
        // The capture made a request of its own; from here on only those of reorganize are
        // counted.
        rig.model.server.requests.clear();

        if (!endpoint.isEmpty())
            rig.model.settings().setLlmBaseURL(endpoint);
        if (reply.isEmpty())
            rig.model.server.answer(status);
        else
            rig.model.server.answerContent(reply);
        bool done = false;
        store->reorganize(before.id, [&] { done = true; });
        // The callback has to come on failure too, or a page waiting for it would never finish.
        QVERIFY(QTest::qWaitFor([&] { return done; }));
        QCOMPARE(rig.model.server.requests.size(), requests);
        QCOMPARE(store->items().first(), before);
        QCOMPARE(store->lastError(), message);
        QVERIFY(!store->organizing());
    }
};

QTEST_MAIN(OrganizingChainTest)
#include "OrganizingChainTest.moc"
