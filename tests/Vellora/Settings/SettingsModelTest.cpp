/*
 * Checks how the settings choose a parse stage and word its state, how they store the API key and
 * server address, and how the connection test runs. init() installs a fresh fake keychain as the
 * process-wide backend; a ManagerRig then supplies the settings, network state and services from
 * which a SettingsView is built. Tests that run a connection test start it by test() or a click
 * and, where they need the outcome, wait in finish(). They then compare the result with the stored
 * settings, the keychain and the requests that reached the FakeModelServer.
 */
#include "FakeModelServer.h"
#include "ManagerRig.h"

#include "Platform/FakeKeychain.h"
#include "Platform/Keychain.h"
#include "Settings/ParsePipeline.h"
#include "Settings/ParseStage.h"
#include "Settings/SettingsCard.h"
#include "Settings/SettingsView.h"
#include "Support/AppButton.h"
#include "Support/SmallSwitch.h"
#include "Support/ThemedLabel.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTcpServer>
#include <QTest>

using namespace vellora;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(vellora::ParseStage)

// The model section: which parse stage is shown in use, its status texts,
// and the connection test against a stand-in server.
class SettingsModelTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void activeStage_data();
    void activeStage();
    void stageTexts();
    void testOutcomes_data();
    void testOutcomes();
    void testShowsItsProgress();
    void testKeepsThePageStill_data();
    void testKeepsThePageStill();
    void closedPortFailsWithTheTransportText();
    void untouchedKeyIsNeverWrittenOrDeleted();
    void editedKeyIsSavedAndRefusalShown();
    void addressIsTakenWholeNotPerKeystroke();

private:
    // Shared with Keychain as its backend, so a test can plant entries, inspect them or make
    // writing fail. init() replaces it before each test row.
    std::shared_ptr<FakeKeychain> keychain;
};

namespace {

// Runs events for up to 15 seconds and returns false if the test is still going. testing() is also
// false before a test starts, so call this after test(), otherwise it returns at once.
bool finish(SettingsView &view)
{
    return QTest::qWaitFor([&] { return !view.testing(); }, 15000);
}

} // namespace

void SettingsModelTest::init()
{
    keychain = std::make_shared<FakeKeychain>();
    Keychain::setBackend(keychain);
    // A key set in the developer's environment would otherwise be used wherever a test leaves the
    // key empty.
    qunsetenv("DEEPSEEK_API_KEY");
}

void SettingsModelTest::cleanup()
{
    // Backend, switch and variable belong to the whole process. QTest calls cleanup() after a
    // failed row too, so nothing leaks into the next one.
    Keychain::setBackend(nullptr);
    Keychain::disabled = false;
    qunsetenv("DEEPSEEK_API_KEY");
}

void SettingsModelTest::activeStage_data()
{
    QTest::addColumn<bool>("localOnly");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("onDeviceAvailable");
    QTest::addColumn<bool>("useOnDevice");
    QTest::addColumn<ParseStage>("expected");
    QTest::addColumn<QString>("baseURL"); // empty: the default cloud endpoint
    QTest::newRow("local only beats everything")
        << true << u"sk-1"_s << true << true << true << ParseStage::rules << QString();
    QTest::newRow("key and online") << false << u"sk-1"_s << true << true << true << ParseStage::cloud << QString();
    // Offline the key is no help, so the choice moves on from the cloud to the on-device model;
    // with that switched off, as in the next row, the rules remain.
    QTest::newRow("key offline, on-device on")
        << false << u"sk-1"_s << false << true << true << ParseStage::onDevice << QString();
    QTest::newRow("key offline, on-device off")
        << false << u"sk-1"_s << false << true << false << ParseStage::rules << QString();
    QTest::newRow("no key online: never cloud")
        << false << QString() << true << false << true << ParseStage::rules << QString();
    // The on-device switch is on here, but there is no model behind it, so the choice still ends
    // at the rules.
    QTest::newRow("no on-device model") << false << QString() << false << false << true << ParseStage::rules
                                        << QString();
    // Every model-backed road uses a server on this machine without a key
    // and without the network: the settings say so too.
    QTest::newRow("local server, no key, offline")
        << false << QString() << false << false << false << ParseStage::cloud << u"http://127.0.0.1:11434/v1"_s;
    // Local-only mode outranks even a server on this machine.
    QTest::newRow("local server, local only")
        << true << QString() << true << false << false << ParseStage::rules << u"http://localhost:8080/v1"_s;
}

void SettingsModelTest::activeStage()
{
    QFETCH(bool, localOnly);
    QFETCH(QString, key);
    QFETCH(bool, online);
    QFETCH(bool, onDeviceAvailable);
    QFETCH(bool, useOnDevice);
    QFETCH(ParseStage, expected);
    QFETCH(QString, baseURL);
    test::ManagerRig rig;
    // The rig leaves key reads off, so they are turned on after it is made and before the key is
    // stored.
    Keychain::disabled = false;
    // An empty column keeps the default endpoint, where storing it would set an empty address.
    if (!baseURL.isEmpty())
        rig.settings->setLlmBaseURL(baseURL);
    rig.settings->setParseMode(localOnly ? ParseMode::localOnly : ParseMode::automatic);
    rig.settings->setAPIKey(key);
    rig.settings->setUseOnDeviceModel(useOnDevice);
    rig.onDevice.state = onDeviceAvailable ? OnDeviceLLM::Availability::available
                                           : OnDeviceLLM::Availability::unsupportedSystem;
    // The rule is asked first on its own, with online as an argument; the view below learns the
    // same fact through rig.network.
    QCOMPARE(ParseStages::active(*rig.settings, online, rig.onDevice), expected);

    // The panel shows the same stage and names it in the footnote.
    rig.network.apply(online ? QNetworkInformation::Reachability::Online
                             : QNetworkInformation::Reachability::Disconnected);
    SettingsView view(*rig.settings, *rig.calendar, rig.network, *rig.engine, *rig.voice, rig.notes.get(), nullptr, {},
                      false);
    QCOMPARE(view.pipeline()->active(), expected);
    // Just the beginning is compared, up to the full stop after the stage's title, so the rest of
    // the footnote is free to change.
    QVERIFY(view.pipelineCardView()->footnoteLabel()->text().startsWith(u"当前使用"_s + ParseStages::title(expected)
                                                                        + u'。'));
}

// One view stays open while settings and network change beneath it, so its texts must come from
// current values. The steps build on each other: key, mode and network carry over to the next
// check, and moving one changes what the later ones mean.
void SettingsModelTest::stageTexts()
{
    test::ManagerRig rig;
    Keychain::disabled = false;
    rig.network.apply(QNetworkInformation::Reachability::Online);
    SettingsView view(*rig.settings, *rig.calendar, rig.network, *rig.engine, *rig.voice, rig.notes.get(), nullptr, {},
                      false);
    ParsePipeline *pipeline = view.pipeline();
    QCOMPARE(pipeline->detailText(ParseStage::cloud), u"未填写 API Key"_s);
    QCOMPARE(pipeline->detailText(ParseStage::onDevice),
             OnDeviceLLM::statusText(OnDeviceLLM::Availability::unavailable));
    QCOMPARE(pipeline->detailText(ParseStage::rules), u"始终可用"_s);

    rig.settings->setAPIKey(u"sk-1"_s);
    rig.settings->setLlmModel(u"deepseek-chat"_s);
    QCOMPARE(pipeline->detailText(ParseStage::cloud), u"deepseek-chat"_s);
    QCOMPARE(pipeline->active(), ParseStage::cloud);
    rig.network.apply(QNetworkInformation::Reachability::Disconnected);
    // Being offline outranks the model name. Local-only mode, set next, outranks being offline in
    // turn: the network is still down when the text turns to off.
    QCOMPARE(pipeline->detailText(ParseStage::cloud), u"离线"_s);
    rig.settings->setParseMode(ParseMode::localOnly);
    QCOMPARE(pipeline->detailText(ParseStage::cloud), u"已关闭"_s);
    QCOMPARE(pipeline->active(), ParseStage::rules);

    // With an on-device model: enabled only in automatic mode with the switch on.
    rig.onDevice.state = OnDeviceLLM::Availability::available;
    rig.settings->setParseMode(ParseMode::automatic);
    QCOMPARE(pipeline->detailText(ParseStage::onDevice), u"已启用"_s);
    rig.settings->setUseOnDeviceModel(false);
    QCOMPARE(pipeline->detailText(ParseStage::onDevice), u"已关闭"_s);
    // The network is still down and the on-device model is now off, so a stored key does not help
    // and the rules are left.
    QCOMPARE(pipeline->active(), ParseStage::rules);

    // A server on this machine needs no key, nor the network.
    rig.settings->setAPIKey(QString());
    // Still the default endpoint, which asks for a key again once it is gone. The model name
    // returns only after the address points at this machine, with the network down as before.
    QCOMPARE(pipeline->detailText(ParseStage::cloud), u"未填写 API Key"_s);
    rig.settings->setLlmModel(u"qwen2.5:7b"_s);
    rig.settings->setLlmBaseURL(u"http://127.0.0.1:11434/v1"_s);
    QCOMPARE(pipeline->detailText(ParseStage::cloud), u"qwen2.5:7b"_s);
    QCOMPARE(pipeline->active(), ParseStage::cloud);
    QVERIFY(view.pipelineCardView()->footnoteLabel()->text().startsWith(u"当前使用大模型。"_s));

    // On this system the switch stays off limits.
    rig.onDevice.state = OnDeviceLLM::Availability::unsupportedSystem;
    // Built after the availability changed, so this view starts from the unsupported state.
    SettingsView linux(*rig.settings, *rig.calendar, rig.network, *rig.engine, *rig.voice, rig.notes.get(), nullptr, {},
                       false);
    QVERIFY(!linux.onDeviceSwitch()->isEnabled());
    // Without a model it reads off, whatever is stored, and the stored
    // choice stays.
    rig.settings->setUseOnDeviceModel(true);
    // The stored choice was off until the line above; turning it on while the view is open must
    // not tick the switch.
    QVERIFY(!linux.onDeviceSwitch()->isChecked());
    SettingsView again(*rig.settings, *rig.calendar, rig.network, *rig.engine, *rig.voice, rig.notes.get(), nullptr, {},
                       false);
    QVERIFY(!again.onDeviceSwitch()->isChecked());
    // Neither view may write its own off state back over the stored choice.
    QVERIFY(rig.settings->useOnDeviceModel());
}

void SettingsModelTest::testOutcomes_data()
{
    // The content column is used for status 200; other statuses get a fixed error body. The text
    // column is a prefix, because a success ends with a measured time.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    QTest::newRow("a command") << 200 << uR"({"intent":"create","title":"开会"})"_s << true << u"连接成功，"_s;
    QTest::newRow("the unknown command counts") << 200 << uR"({"intent":"chat"})"_s << true << u"连接成功，"_s;
    // Status 200 alone is no success: the answer has to read as a command.
    QTest::newRow("plain text") << 200 << u"你好，我是助手"_s << false << u"已连接，但返回格式不符合预期"_s;
    QTest::newRow("401") << 401 << QString() << false << u"API Key 无效（401）"_s;
}

void SettingsModelTest::testOutcomes()
{
    QFETCH(int, status);
    QFETCH(QString, content);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    test::ManagerRig rig;
    FakeModelServer server;
    if (status == 200)
        server.answerContent(content);
    else
        server.answer(status, R"({"error":{"message":"bad key"}})");
    rig.settings->setLlmBaseURL(server.url());
    // Local-only parsing does not stop the test from reaching the endpoint.
    rig.settings->setParseMode(ParseMode::localOnly);
    SettingsView view(*rig.settings, *rig.calendar, rig.network, *rig.engine, *rig.voice, rig.notes.get(), nullptr, {},
                      false);
    view.keyField()->setText(u"sk-test"_s);
    // setText() does not emit textEdited, so the signal is sent by hand. Without it the view would
    // take the key as untouched and not save it.
    emit view.keyField()->textEdited(u"sk-test"_s);
    view.test();
    QVERIFY(finish(view));
    QVERIFY(view.testResult());
    QCOMPARE(view.testResult()->ok, ok);
    QVERIFY2(view.testResult()->text.startsWith(text), qPrintable(view.testResult()->text));
    // The time differs from run to run, so the pattern asks for digits and the unit, with nothing
    // after them.
    if (ok)
        QVERIFY(QRegularExpression(u"^连接成功，\\d+ ms$"_s).match(view.testResult()->text).hasMatch());
    // One request for each outcome, so a 401 is not tried again.
    QCOMPARE(server.requests.size(), 1);
    QCOMPARE(server.requests.first().headers.value("authorization"), QByteArray("Bearer sk-test"));
    // Reads the second entry of messages, where the sample sentence must arrive. A missing step in
    // this chain ends in an empty string, so the check below fails and the lookup does not crash.
    const QString user =
        server.requests.first().json().value(u"messages"_s).toArray().at(1).toObject().value(u"content"_s).toString();
    QVERIFY(user.contains(SettingsView::sampleSentence));
}

void SettingsModelTest::testKeepsThePageStill_data()
{
    QTest::addColumn<bool>("laidOutWhole");
    // Scrolled to the button right after the page opened.
    QTest::newRow("freshly shown page") << false;
    QTest::newRow("page laid out whole") << true;
}

void SettingsModelTest::testKeepsThePageStill()
{
    QFETCH(bool, laidOutWhole);
    test::ManagerRig rig;
    FakeModelServer server;
    // A refusal ends the test quickly and leaves a result text on the page, which is what could
    // push things around.
    server.answer(401, R"({"error":{"message":"bad key"}})");
    rig.settings->setLlmBaseURL(server.url());
    SettingsView view(*rig.settings, *rig.calendar, rig.network, *rig.engine, *rig.voice, rig.notes.get(), nullptr, {},
                      false);
    // The overlay's size in the window at its default size.
    view.resize(1060, 720);
    view.show();
    // Active and not merely exposed, because the focus check at the end needs the window to hold
    // the focus.
    QVERIFY(QTest::qWaitForWindowActive(&view));
    if (laidOutWhole) {
        // As after something on the page asked for a new layout.
        view.testButton()->updateGeometry();
        QCoreApplication::processEvents();
    }
    // The button in the middle of the page, as after scrolling to it.
    QScrollBar *bar = view.page()->verticalScrollBar();
    // Aims to put the button 300 pixels below the top of the viewport. The scroll bar clamps the
    // value, so the check on the viewport's rectangle confirms that the button really is in sight.
    bar->setValue(view.testButton()->mapTo(view.page()->widget(), QPoint(0, 0)).y() - 300);
    QCoreApplication::processEvents();
    QWidget *viewport = view.page()->viewport();
    // Measured against the viewport, so the point changes when the page scrolls as well as when
    // something above the button grows.
    const auto where = [&] { return view.testButton()->mapTo(viewport, QPoint(0, 0)); };
    const QPoint before = where();
    QVERIFY(viewport->rect().contains(before));
    // Pressed the way a user does, so it has the focus when it turns off.
    QTest::mouseClick(view.testButton(), Qt::LeftButton);
    QVERIFY(view.testing());
    // Lets posted layout and focus changes take effect first; comparing straight away could miss a
    // jump that comes with the next events.
    QCoreApplication::processEvents();
    QCOMPARE(where(), before);
    QVERIFY(finish(view));
    QCoreApplication::processEvents();
    QVERIFY(view.testResult() && !view.testResult()->ok);
    // The result shows beside the button; nothing above it moves, and the
    // focus is back on the button for the next press.
    QCOMPARE(where(), before);
    QVERIFY(view.testButton()->hasFocus());
}

void SettingsModelTest::testShowsItsProgress()
{
    test::ManagerRig rig;
    FakeModelServer server;
    // The server takes the request and does not answer, which keeps the test running while the
    // button is checked.
    server.response.behaviour = FakeModelServer::Behaviour::stall;
    rig.settings->setLlmBaseURL(server.url());
    // Declared after the server, so the view is destroyed first, with its request still
    // unanswered.
    SettingsView view(*rig.settings, *rig.calendar, rig.network, *rig.engine, *rig.voice, rig.notes.get(), nullptr, {},
                      false);
    view.test();
    QVERIFY(view.testing());
    QCOMPARE(view.testButton()->text(), u"正在测试"_s);
    QVERIFY(!view.testButton()->isEnabled());
    // A second start while one runs does nothing.
    view.test();
    QTRY_COMPARE(server.requests.size(), 1);
    // The first request has arrived by now; the extra 50 ms give a second one time to show up
    // before the count is read again.
    QTest::qWait(50);
    QCOMPARE(server.requests.size(), 1);
}

void SettingsModelTest::closedPortFailsWithTheTransportText()
{
    test::ManagerRig rig;
    quint16 port = 0;
    {
        // Listening on the probe lets the system pick a free port. The probe closes at the end of
        // this block, so nothing listens there when the view connects.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    rig.settings->setLlmBaseURL(u"http://127.0.0.1:%1"_s.arg(port));
    SettingsView view(*rig.settings, *rig.calendar, rig.network, *rig.engine, *rig.voice, rig.notes.get(), nullptr, {},
                      false);
    // No key is typed: a server on this machine needs none, so the failure comes from the
    // connection itself.
    view.test();
    QVERIFY(finish(view));
    QVERIFY(view.testResult() && !view.testResult()->ok);
    QVERIFY(!view.testResult()->text.isEmpty());
    // The button is back to its resting text, so a failed test can be run again.
    QCOMPARE(view.testButton()->text(), u"保存并测试"_s);

    // Plain http to another host is refused before any traffic, with the
    // client's own text.
    rig.settings->setLlmBaseURL(u"http://example.invalid/v1"_s);
    view.keyField()->setText(u"sk-secret"_s);
    emit view.keyField()->textEdited(u"sk-secret"_s);
    view.test();
    QVERIFY(finish(view));
    QCOMPARE(view.testResult()->ok, false);
    // The result of the closed port was still stored before this run, so looking for https also
    // helps to show that it was replaced.
    QVERIFY2(view.testResult()->text.contains(u"https"_s), qPrintable(view.testResult()->text));
}

void SettingsModelTest::untouchedKeyIsNeverWrittenOrDeleted()
{
    // The place where the fake files this key, built from the same service and account names that
    // Keychain uses.
    const QString slot = FakeKeychain::slot(QString::fromUtf16(Keychain::service),
                                            QString::fromUtf16(Keychain::apiKeyAccount));
    FakeModelServer server;
    server.answerContent(uR"({"intent":"create"})"_s);

    // The keyring could not be read: the field is empty, the stored key stays.
    {
        test::ManagerRig rig; // reads are off in the rig, as after a failed read
        keychain->items.insert(slot, u"sk-stored"_s);
        rig.settings->setLlmBaseURL(server.url());
        SettingsView view(*rig.settings, *rig.calendar, rig.network, *rig.engine, *rig.voice, rig.notes.get(), nullptr,
                          {}, false);
        QVERIFY(view.keyField()->text().isEmpty());
        // Neither Return nor a test may write the empty field back. No textEdited was sent, so the
        // key counts as untouched; an edited empty field would delete the entry.
        emit view.keyField()->returnPressed();
        view.test();
        QVERIFY(finish(view));
        QCOMPARE(keychain->items.value(slot), u"sk-stored"_s);
    }
    // The environment's key is used but never copied into the keyring.
    {
        test::ManagerRig rig;
        qputenv("DEEPSEEK_API_KEY", "sk-from-env");
        // The same fake carries over from the block above, and its stored key would get in the way
        // of both the environment's key and the check for an empty keyring.
        keychain->items.clear();
        rig.settings->setLlmBaseURL(server.url());
        SettingsView view(*rig.settings, *rig.calendar, rig.network, *rig.engine, *rig.voice, rig.notes.get(), nullptr,
                          {}, false);
        view.test();
        QVERIFY(finish(view));
        QVERIFY(keychain->items.isEmpty());
        // Both blocks share the server, so the newest request is the one that belongs to this
        // view.
        QCOMPARE(server.requests.last().headers.value("authorization"), QByteArray("Bearer sk-from-env"));
        QVERIFY(view.testResult()->ok);
    }
}

void SettingsModelTest::editedKeyIsSavedAndRefusalShown()
{
    const QString slot = FakeKeychain::slot(QString::fromUtf16(Keychain::service),
                                            QString::fromUtf16(Keychain::apiKeyAccount));
    test::ManagerRig rig;
    SettingsView view(*rig.settings, *rig.calendar, rig.network, *rig.engine, *rig.voice, rig.notes.get(), nullptr, {},
                      false);
    view.keyField()->setText(u" sk-typed \n"_s);
    emit view.keyField()->textEdited(view.keyField()->text());
    emit view.keyField()->returnPressed();
    // The space before the key and the blank and line break after it are cut off before it is
    // stored.
    QCOMPARE(keychain->items.value(slot), u"sk-typed"_s);
    // Return saves the key without starting a connection test, so there is no result.
    QVERIFY(!view.testResult());

    // Emptied on purpose: the stored key goes.
    view.keyField()->clear();
    // clear() does not emit textEdited either. The signal is what sets a deliberate deletion apart
    // from a field that was never filled.
    emit view.keyField()->textEdited(QString());
    emit view.keyField()->returnPressed();
    QVERIFY(!keychain->items.contains(slot));

    // A keyring that refuses is a failed result, in its own words.
    keychain->failure = u"密钥环已锁定"_s;
    view.keyField()->setText(u"sk-new"_s);
    emit view.keyField()->textEdited(u"sk-new"_s);
    view.test();
    // Read without finish(): when the key cannot be saved, the result is there as soon as test()
    // returns, and testing() is false.
    QVERIFY(view.testResult() && !view.testResult()->ok);
    QVERIFY(view.testResult()->text.contains(u"密钥环已锁定"_s));
    QVERIFY(!view.testing());
}

void SettingsModelTest::addressIsTakenWholeNotPerKeystroke()
{
    test::ManagerRig rig;
    FakeModelServer server;
    server.answerContent(uR"({"intent":"create"})"_s);
    rig.settings->setLlmBaseURL(u"https://api.deepseek.com"_s);
    SettingsView view(*rig.settings, *rig.calendar, rig.network, *rig.engine, *rig.voice, rig.notes.get(), nullptr, {},
                      false);
    view.resize(900, 700);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QLineEdit *field = view.baseURLField();
    field->setFocus();
    field->selectAll();
    // The old address is selected, so typing replaces it. Every character changes the field, yet
    // the stored address must stay the old one until the field is committed.
    QTest::keyClicks(field, u"http://127.0.0.1"_s);
    QCOMPARE(rig.settings->llmBaseURL(), u"https://api.deepseek.com"_s);
    // The test takes what is typed before it asks.
    field->setText(server.url());
    view.test();
    // Checked before finish(), because test() stores the address before it returns and the request
    // is meant to use it.
    QCOMPARE(rig.settings->llmBaseURL(), server.url());
    QVERIFY(finish(view));
    QCOMPARE(server.requests.size(), 1);
    // Return commits too.
    field->setText(u"https://example.com"_s);
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(rig.settings->llmBaseURL(), u"https://example.com"_s);
}

QTEST_MAIN(SettingsModelTest)
#include "SettingsModelTest.moc"
