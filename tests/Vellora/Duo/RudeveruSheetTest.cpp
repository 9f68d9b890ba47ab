/*
 * Drives a whole RudeveruSheet from the first tap to the note on disk, with a scripted recorder, a
 * manual clock and a loopback model server in place of the real ones. A test taps or calls the
 * flow, lets the event loop bring the take to listening, delivers a result by hand, and then moves
 * the clock to pass the stages, the reveal and the save. What comes out is checked in the flow's
 * phase and texts, in the files under the rig's root and in the router's stack. The keychain
 * backend and the voice router are shared by the process, so the rig has to be taken down in
 * order. The last test swaps the scripted recorder for an InspirationRecorder on synthetic
 * backends.
 */
#include "Duo/RudeveruSheet.h"
#include "Duo/MicOrb.h"
#include "Duo/RudeveruRecorder.h"
#include "DuoRig.h"
#include "FakeModelServer.h"
#include "Platform/FakeKeychain.h"
#include "Platform/SyntheticAudioCapture.h"
#include "ScriptedRecognizer.h"
#include "ScriptedTakes.h"
#include "Services/AIService.h"
#include "Services/InspirationRecorder.h"
#include "Services/VoiceRouter.h"
#include "Support/Appearance.h"

#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <sys/resource.h>

#include <csignal>

using namespace Qt::StringLiterals;
using namespace vellora;
using namespace vellora::test;
using Kind = RudeveruSheet::Phase::Kind;

namespace {

// A sheet over the page rig, driven by a scripted recorder and a manual
// clock; the model is a loopback server once a test gives the key.
struct SheetRig : DuoPageRig {
    // Time stands still until a test calls advance(). The sheet's timers, its monotonic time and
    // its wall clock all come from here, so they cannot drift apart.
    ManualTimerSource clock;
    ScriptedTakes takes;
    // Read by the permissions callback at the time of asking, so a test can set it after the sheet
    // is built. Empty means nothing is refused.
    std::optional<VoiceError> refusal;
    std::unique_ptr<RudeveruSheet> sheet;
    FakeModelServer server;
    std::shared_ptr<FakeKeychain> keychain = std::make_shared<FakeKeychain>();
    // The wall time at clock zero; with the clock at 4 s the sheet reads 09:30:04.
    QDateTime start = QDateTime(QDate(2026, 12, 16), QTime(9, 30));

    SheetRig()
    {
        // Both settings are static, so a second rig in the same test replaces the keychain of the
        // first one while that is still alive.
        Keychain::disabled = false;
        Keychain::setBackend(keychain);
        settings->setLlmBaseURL(server.url());
        settings->setLlmModel(u"deepseek-chat"_s);
        sheet = make();
    }
    ~SheetRig()
    {
        // Members go in reverse order of declaration, which would take the server and the keychain
        // away before the sheet. Resetting it here lets its teardown, which may still save or
        // delete files, run with everything in place.
        sheet.reset();
        Keychain::setBackend(nullptr);
    }

    // Builds and shows a sheet on the rig's parts. Assigning the result to the sheet member
    // destroys the former sheet only after the new one is up, so for a moment both exist.
    std::unique_ptr<RudeveruSheet> make(bool autoStart = false)
    {
        RudeveruSheet::Environment env;
        env.timers = &clock;
        env.monotonic = [this] { return clock.now(); };
        // The manual clock counts seconds as a double; the wall clock needs whole milliseconds, so
        // 1.5 becomes 1500.
        env.clock = [this] { return start.addMSecs(qint64(clock.now() * 1000)); };
        env.permissions = [this] { return refusal; };
        env.frames = false;
        auto made = std::make_unique<RudeveruSheet>(services->ai(), articleSources(), *duo, takes, std::nullopt,
                                                    autoStart, nullptr, env);
        made->show();
        // Work the constructor or show() posted is done before the test's first check.
        QCoreApplication::processEvents();
        return made;
    }

    // A model that needs a key the settings do not have.
    void remote() { settings->setLlmBaseURL(u"https://api.deepseek.com"_s); }

    // Makes the model usable: a key in the fake keychain, then a reachable network. A failed
    // QVERIFY in a helper returns from the helper only, and the calling test goes on.
    void online()
    {
        QVERIFY(!settings->setAPIKey(u"sk-test"_s));
        network.apply(QNetworkInformation::Reachability::Online);
    }

    // A take from the orb to its delivery.
    void take(const QString &text, const std::optional<QString> &audio = std::nullopt, double duration = 0)
    {
        // The first tap only leads to starting; listening comes once the event loop has run, hence
        // the waiting check. The second tap stops the take, and the result then arrives through
        // deliver(), so callers can check the phase right after this returns.
        sheet->flow().tapMic();
        QTRY_COMPARE(sheet->flow().phase().kind, Kind::listening);
        sheet->flow().tapMic();
        takes.deliver(InspirationRecorder::Recording{text, audio, duration});
    }

    QString recording(const QString &name)
    {
        const QString path = sandbox.folder(u"recordings"_s) + u'/' + name;
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("m4a");
        return path;
    }

    // Only the Markdown files directly in the root, sorted by name, which is what makes comparing
    // with a fixed list possible. Stored recordings lie in assets and do not appear.
    QStringList notes() const { return QDir(root()).entryList({u"*.md"_s}, QDir::Files); }
    QString read(const QString &name) const
    {
        QFile file(root() + u'/' + name);
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }
};

// Whether the sheet shows text in a label the user can see.
bool showing(const QWidget &sheet, const QString &text)
{
    const QList<QLabel *> labels = sheet.findChildren<QLabel *>();
    // isVisibleTo() looks at the hidden state up to the sheet, so the answer does not depend on
    // the window itself being on a screen. The text must match in full.
    return std::any_of(labels.begin(), labels.end(),
                       [&](QLabel *label) { return label->isVisibleTo(&sheet) && label->text() == text; });
}

// A left click on the orb's centre, delivered to the window so that Qt picks
// the widget under the pointer as it does for the user.
void clickOrb(RudeveruSheet &sheet)
{
    // Needs a sheet that has been shown, since windowHandle() is null before there is a native
    // window.
    auto *orb = sheet.findChild<MicOrb *>();
    QVERIFY(orb && orb->isVisibleTo(&sheet));
    QTest::mouseClick(sheet.windowHandle(), Qt::LeftButton, {}, orb->mapTo(&sheet, orb->rect().center()));
}

// An answer in the form the sheet reads: a first-level heading, an empty line, the body. The
// heading comes back as the result's title and as the name of the saved note.
QString reply(const QString &title)
{
    return u"# "_s + title
        + u"\n\n本次评审确定了首页的方向，列表按时间分组，纪要支持图片和录音；周报每周五根据纪要和待办自动生成草稿，减少重复整理。"_s;
}

} // namespace

// Each test builds its own rig, so phases, notes and recordings do not carry over to the next one.
class RudeveruSheetTest : public QObject {
    Q_OBJECT

private slots:
    void takes();
    void voiceKey();
    void microphoneMissing_data();
    void microphoneMissing();
    void closing_data();
    void closing();
    void minimumRun_data();
    void minimumRun();
    void failureStaysFailed();
    void savedArticle();
    void withoutModel();
    void failedSaveKeepsEverything();
    void destroyedMidRun();
    void phaseChangesAfterAFadeEnds();
    void realRecorder();
};

void RudeveruSheetTest::takes()
{
    SheetRig rig;
    RudeveruSheet &sheet = *rig.sheet;
    QCOMPARE(sheet.flow().phase().kind, Kind::idle);
    QCOMPARE(sheet.flow().level(), 0.0);

    // Nothing heard: the hint, back to idle, nothing appended.
    sheet.flow().tapMic();
    QTRY_COMPARE(sheet.flow().phase().kind, Kind::listening);
    // The recorder may deliver an error in place of a recording. With no transcript yet, the flow
    // falls back to idle rather than review.
    rig.takes.deliver(VoiceError::nothingHeard());
    QCOMPARE(sheet.flow().phase().kind, Kind::idle);
    QCOMPARE(sheet.flow().hint(), VoiceError::nothingHeard().message());

    // The first take becomes the transcript, the second follows a line break.
    const QString first = rig.recording(u"a.m4a"_s);
    rig.take(u"第一段"_s, first, 12);
    QCOMPARE(sheet.flow().phase().kind, Kind::review);
    QVERIFY(!sheet.flow().hint());
    QCOMPARE(sheet.flow().transcript(), u"第一段"_s);
    rig.take(u"第二段"_s);
    QCOMPARE(sheet.flow().transcript(), u"第一段\n第二段"_s);
    // The second take came without audio, so the transcript grew by a line while the list of
    // recordings did not.
    QCOMPARE(sheet.flow().audios(), (QList<RudeveruSheet::Take>{{first, 12}}));

    // Cancelling keeps what was said; permission refused keeps it too.
    sheet.flow().tapMic();
    QTRY_COMPARE(sheet.flow().phase().kind, Kind::listening);
    sheet.flow().cancelTake();
    QCOMPARE(rig.takes.cancels, 1);
    QCOMPARE(sheet.flow().phase().kind, Kind::review);
    QCOMPARE(sheet.flow().transcript(), u"第一段\n第二段"_s);
    rig.refusal = VoiceError::notAuthorized(u"麦克风"_s);
    sheet.flow().tapMic();
    // Refused with text already there, the flow returns to review, not to idle.
    QTRY_COMPARE(sheet.flow().phase().kind, Kind::review);
    QCOMPARE(sheet.flow().hint(), rig.refusal->message());
    // The take with nothing heard, the two delivered and the cancelled one make four; the refused
    // tap never reached the recorder.
    QCOMPARE(rig.takes.starts, 4);

    // Typed text, then a take: appended after a line break.
    SheetRig typed;
    typed.sheet->flow().setTyping(true);
    typed.sheet->flow().setTranscript(u"打的字"_s);
    typed.take(u"说的话"_s);
    QCOMPARE(typed.sheet->flow().transcript(), u"打的字\n说的话"_s);

    // Only spaces and line breaks: nothing to generate.
    SheetRig blank;
    // hasText() ignores white space, so this transcript is not empty yet counts as no text, and
    // generate() leaves the phase alone.
    blank.sheet->flow().setTranscript(u" \n\t "_s);
    QVERIFY(!blank.sheet->flow().hasText());
    blank.sheet->flow().generate();
    QCOMPARE(blank.sheet->flow().phase().kind, Kind::idle);
}

void RudeveruSheetTest::voiceKey()
{
    SheetRig rig;
    // The sheet puts its own key on top of the router's stack, so this is the target a remote
    // would reach.
    const auto target = VoiceRouter::shared().top();
    QVERIFY(target);
    QVERIFY(!target->isListening());
    target->begin();
    QCOMPARE(rig.sheet->flow().phase().kind, Kind::starting);
    QVERIFY(target->isListening());
    // Released while still starting: the coming take is not stopped.
    target->end();
    QTRY_COMPARE(rig.sheet->flow().phase().kind, Kind::listening);
    QCOMPARE(rig.takes.stops, 0);
    // A press during a take does not start another, so starts stays at 1. Its release is the first
    // one that finds the flow listening, and that stops the take.
    target->begin();
    QCOMPARE(rig.takes.starts, 1);
    target->end();
    QCOMPARE(rig.takes.stops, 1);
    rig.takes.deliver(InspirationRecorder::Recording{u"口述"_s, std::nullopt, 0});
    QVERIFY(!target->isListening());

    // While the model writes, the key does nothing.
    rig.online();
    // The answer is laid ready before the run, but it cannot come in until the event loop runs, so
    // the checks below see the generating phase for certain.
    rig.server.answerContent(reply(u"标题"_s));
    rig.sheet->flow().generate();
    QCOMPARE(rig.sheet->flow().phase().kind, Kind::generating);
    target->begin();
    QCOMPARE(rig.sheet->flow().phase().kind, Kind::generating);
    QCOMPARE(rig.takes.starts, 1);

    // autoStart: the first take starts as the sheet comes up.
    SheetRig automatic;
    automatic.sheet = automatic.make(true);
    QTRY_COMPARE(automatic.sheet->flow().phase().kind, Kind::listening);
}

void RudeveruSheetTest::microphoneMissing_data()
{
    // What was said before decides where a failed start leads back to: with nothing said to idle,
    // with a transcript to review.
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("back");
    QTest::newRow("first take") << QString() << int(Kind::idle);
    QTest::newRow("after a take") << u"第一段"_s << int(Kind::review);
}

void RudeveruSheetTest::microphoneMissing()
{
    QFETCH(QString, before);
    QFETCH(int, back);
    SheetRig rig;
    RudeveruSheet &sheet = *rig.sheet;
    if (!before.isEmpty())
        rig.take(before);
    const int starts = rig.takes.starts;

    // The recorder gives up at once: the sheet says why and where it stands.
    const VoiceError missing = VoiceError::unavailable(u"没有检测到麦克风"_s);
    rig.takes.startFailure = missing;
    // The idle row goes through a real mouse click and so covers the way from the orb to the flow
    // as well; the other row calls the flow directly.
    if (Kind(back) == Kind::idle)
        clickOrb(sheet);
    else
        sheet.flow().tapMic();
    QTRY_COMPARE(int(sheet.flow().phase().kind), back);
    // Unlike a refused permission, this failure comes from the recorder itself, so the attempt is
    // counted.
    QCOMPARE(rig.takes.starts, starts + 1);
    QCOMPARE(sheet.flow().hint(), missing.message());
    QVERIFY(showing(sheet, missing.message()));
    QCOMPARE(sheet.flow().transcript(), before);

    // With a microphone back, the next tap starts a take and the hint goes.
    rig.takes.startFailure.reset();
    sheet.flow().tapMic();
    QTRY_COMPARE(sheet.flow().phase().kind, Kind::listening);
    QVERIFY(!sheet.flow().hint());
    QVERIFY(!showing(sheet, missing.message()));
}

void RudeveruSheetTest::closing_data()
{
    QTest::addColumn<int>("phase");
    QTest::newRow("idle") << int(Kind::idle);
    QTest::newRow("starting") << int(Kind::starting);
    QTest::newRow("listening") << int(Kind::listening);
    QTest::newRow("review with two recordings") << int(Kind::review);
}

void RudeveruSheetTest::closing()
{
    QFETCH(int, phase);
    SheetRig rig;
    RudeveruSheet &sheet = *rig.sheet;
    // Counted with the sheet's key already on the stack, so closing must leave one fewer.
    const qsizetype routes = VoiceRouter::shared().stack.size();
    QStringList files;
    // The phases after idle all start from two finished recordings, so that closing has files to
    // remove.
    if (Kind(phase) != Kind::idle) {
        const QString first = rig.recording(u"one.m4a"_s);
        const QString second = rig.recording(u"two.m4a"_s);
        files = {first, second};
        rig.take(u"一"_s, first, 3);
        rig.take(u"二"_s, second, 4);
        // One tap without running the event loop leaves the flow in starting; only the listening
        // row waits for the next phase.
        if (Kind(phase) != Kind::review)
            sheet.flow().tapMic();
        if (Kind(phase) == Kind::listening)
            QTRY_COMPARE(sheet.flow().phase().kind, Kind::listening);
    }
    QCOMPARE(int(sheet.flow().phase().kind), phase);
    QVERIFY(sheet.flow().canClose());
    // Closing without a save deletes the takes' recordings and writes no note.
    sheet.reject();
    QVERIFY(!sheet.isVisible());
    QCOMPARE(VoiceRouter::shared().stack.size(), routes - 1);
    for (const QString &file : std::as_const(files))
        QVERIFY(!QFile::exists(file));
    QVERIFY(rig.notes().isEmpty());
    // Closed while the permissions were asked: the microphone stays off.
    QCoreApplication::processEvents();
    QVERIFY(!rig.takes.taking());
}

void RudeveruSheetTest::minimumRun_data()
{
    QTest::addColumn<double>("answerAfter");
    QTest::addColumn<double>("revealAt");
    // An answer at 1 s is held back until 3.6 s after the start of the run; one at 5 s is already
    // past that and shows at once.
    QTest::newRow("fast model waits for 3.6 s") << 1.0 << 3.6;
    QTest::newRow("slow model reveals at once") << 5.0 << 5.0;
}

void RudeveruSheetTest::minimumRun()
{
    QFETCH(double, answerAfter);
    QFETCH(double, revealAt);
    SheetRig rig;
    rig.online();
    rig.server.answerContent(reply(u"首页改版"_s));
    rig.sheet->flow().setTranscript(u"首页改版的想法"_s);
    rig.sheet->flow().generate();
    QCOMPARE(rig.sheet->flow().phase().kind, Kind::generating);
    QCOMPARE(rig.sheet->flow().stageText(), u"正在分析你的口述，提炼关键词…"_s);
    // The answer cannot arrive before the event loop runs.
    rig.clock.advance(answerAfter);
    // The stage follows the clock and not the model: no answer has come yet, and it stands at 1
    // after 1 s and at 3 after 5 s.
    QCOMPARE(rig.sheet->flow().stage(), answerAfter >= 3 ? 3 : 1);
    // The answer travels over a real socket, so the loop runs in real time while the manual clock
    // stands still. An early answer does not change the phase; the count of pending timers is what
    // shows that it has arrived.
    QTRY_VERIFY(rig.server.requests.size() == 1
                && (rig.sheet->flow().phase().kind == Kind::reveal || rig.clock.pendingCount() == 3));
    if (revealAt > answerAfter) {
        QCOMPARE(rig.sheet->flow().phase().kind, Kind::generating);
        // For the fast row this moves the clock by 2.59 s to 3.59 s, just short of the minimum;
        // the next 0.02 s reach 3.61 s and cross it.
        rig.clock.advance(revealAt - answerAfter - 0.01);
        QCOMPARE(rig.sheet->flow().phase().kind, Kind::generating);
        rig.clock.advance(0.02);
    }
    QCOMPARE(rig.sheet->flow().phase().kind, Kind::reveal);
    QVERIFY(!rig.sheet->flow().canClose());
    QCOMPARE(rig.sheet->flow().result()->title, u"首页改版"_s);
    QCOMPARE(rig.sheet->flow().result()->model, u"DeepSeek"_s);
    // The reveal starts a delay of its own, after which the note is written and the sheet closes.
    // The extra 0.01 s steps past the exact moment.
    rig.clock.advance(RudeveruFlow::saveDelay + 0.01);
    QCOMPARE(rig.notes(), QStringList{u"首页改版.md"_s});
    QVERIFY(!rig.sheet->isVisible());
}

void RudeveruSheetTest::failureStaysFailed()
{
    SheetRig rig;
    rig.online();
    rig.server.answer(500, "{}");
    rig.sheet->flow().setTranscript(u"首页改版的想法"_s);
    rig.sheet->flow().generate();
    // The clock stays at 0.5 s until the failure arrives, which shows that an error does not wait
    // for the 3.6 s minimum.
    rig.clock.advance(0.5);
    QTRY_COMPARE(rig.sheet->flow().phase().kind, Kind::failed);
    QVERIFY(rig.sheet->flow().phase().message.startsWith(u"生成失败："_s));
    const RudeveruSheet::Phase failed = rig.sheet->flow().phase();
    // At 3.5 s a live run would have moved on from stage 0. The failed one must not, or a
    // left-over timer would overwrite the message.
    rig.clock.advance(3);
    QCOMPARE(rig.sheet->flow().phase(), failed);
    QCOMPARE(rig.sheet->flow().stage(), 0);
    QVERIFY(rig.sheet->flow().canClose());
}

void RudeveruSheetTest::savedArticle()
{
    SheetRig rig;
    rig.online();
    // The note shares nearly all its wording with the dictation below, so it is picked as a
    // reference. The reload makes the page take in a file written behind its back before
    // generate() looks for records.
    writeFile(
        rig.root() + u"/首页评审.md"_s,
        u"# 首页评审\n\n首页保留快捷入口，列表按时间分组，纪要支持图片和录音，周报根据纪要和待办生成。\n"_s.toUtf8());
    rig.duo->reload();
    rig.server.answerContent(reply(u"首页与周报"_s));
    const QString audio = rig.recording(u"take.m4a"_s);
    rig.take(u"首页保留快捷入口，列表按时间分组，纪要支持图片和录音，周报根据纪要和待办生成"_s, audio, 65);
    rig.sheet->flow().generate();
    // The picks are made inside generate(), before the model answers, and the caption at 1 s gives
    // their number.
    QCOMPARE(rig.sheet->flow().picks().size(), 1);
    rig.clock.advance(1);
    QCOMPARE(rig.sheet->flow().stageText(), u"找到 1 篇相关记录"_s);
    QTRY_COMPARE(rig.clock.pendingCount(), 3);
    // From 1 s, another 2.6 s reach the 3.6 s minimum and the reveal; the rest covers the delay
    // before saving.
    rig.clock.advance(2.6 + RudeveruFlow::saveDelay + 0.01);
    QVERIFY(!rig.sheet->isVisible());

    const QString note = rig.read(u"首页与周报.md"_s);
    // The last digit of the minute is left open, so the check holds from 09:30 to 09:39.
    QVERIFY2(note.contains(u"> [!rero] 由语音生成 · 2026-12-16 09:3"_s), qPrintable(note));
    QVERIFY(note.contains(u" · DeepSeek · 参考了 1 篇你的记录"_s));
    QVERIFY(note.contains(u"## 原声录音"_s));
    QVERIFY(note.contains(u"## 口述原文"_s));
    QVERIFY(note.contains(u"## 参考资料"_s));
    const QStringList stored = QDir(rig.root() + u"/assets"_s).entryList(QDir::Files);
    QCOMPARE(stored.size(), 1);
    // The recording gets a new name built from eight and six digits, so take.m4a does not survive
    // in the assets.
    QVERIFY(QRegularExpression(u"^rero-\\d{8}-\\d{6}\\.m4a$"_s).match(stored.first()).hasMatch());
    QVERIFY(note.contains(u"assets/"_s + stored.first()));
    // Moved rather than copied: the original is gone.
    QVERIFY(!QFile::exists(audio));
    QCOMPARE(rig.duo->selected(), std::optional<QString>(u"首页与周报.md"_s));

    // The page deletes the sheet once it has closed: the article stays single.
    rig.sheet.reset();
    QCOMPARE(rig.notes(), (QStringList{u"首页与周报.md"_s, u"首页评审.md"_s}));
}

void RudeveruSheetTest::withoutModel()
{
    SheetRig rig;
    rig.remote();
    rig.sheet->flow().setTranscript(u"嗯，就是那个，首页要改。然后周报自动生成。"_s);
    rig.sheet->flow().generate();
    // With no key the run fails inside generate() itself, with the service's own reason as the
    // message, and no request goes out.
    QCOMPARE(rig.sheet->flow().phase().kind, Kind::failed);
    QCOMPARE(rig.sheet->flow().phase().message, rig.services->ai().unavailableReason().value());
    QVERIFY(rig.server.requests.isEmpty());
    // Called without a result, save() builds the note from the transcript and puts the given label
    // in its heading line. There are no references, so neither their count nor their section may
    // appear.
    rig.sheet->flow().save(std::nullopt, std::nullopt, u"离线整理"_s);
    QVERIFY(!rig.sheet->isVisible());
    QCOMPARE(rig.notes().size(), 1);
    const QString note = rig.read(rig.notes().first());
    QVERIFY(note.contains(u" · 离线整理"_s));
    QVERIFY(!note.contains(u"参考了"_s));
    QVERIFY(!note.contains(u"## 参考资料"_s));
}

void RudeveruSheetTest::failedSaveKeepsEverything()
{
    SheetRig rig;
    rig.remote();
    const QString audio = rig.recording(u"take.m4a"_s);
    rig.take(u"首页要改"_s, audio, 5);
    rig.sheet->flow().generate();
    QCOMPARE(rig.sheet->flow().phase().kind, Kind::failed);

    // The note cannot be written (a file size limit stands in for a full
    // disk); the recording was already moved into the assets.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. Ignored, it turns
    // into an ordinary write error that the save can report.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Sixteen bytes are too few for the note, while the three-byte recording is moved beforehand.
    // Only the soft limit is lowered, so it can be raised again without privileges.
    small.rlim_cur = 16;
    setrlimit(RLIMIT_FSIZE, &small);
    rig.sheet->flow().save(std::nullopt, std::nullopt, u"离线整理"_s);
    // Restored before the first check, because a failed check returns from the test and would
    // leave the limit on for the rest of the process.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    QCOMPARE(rig.sheet->flow().phase().kind, Kind::failed);
    QVERIFY2(rig.sheet->flow().phase().message.startsWith(u"保存失败："_s),
             qPrintable(rig.sheet->flow().phase().message + rig.notes().join(u',')));
    QVERIFY(rig.sheet->isVisible());
    QCOMPARE(rig.sheet->flow().transcript(), u"首页要改"_s);
    // The recording has changed lists: it is no longer a loose take but a kept file, with its path
    // relative to the root and its duration of 5 s, ready for the next attempt.
    QVERIFY(rig.sheet->flow().audios().isEmpty());
    QCOMPARE(rig.sheet->flow().kept().size(), 1);
    QCOMPARE(rig.sheet->flow().kept().first().duration, std::optional<double>(5));
    const QString kept = rig.root() + u'/' + rig.sheet->flow().kept().first().path;
    QVERIFY(QFile::exists(kept));

    // The retry links the same file and moves nothing twice.
    rig.sheet->flow().save(std::nullopt, std::nullopt, u"离线整理"_s);
    QVERIFY(!rig.sheet->isVisible());
    QCOMPARE(rig.notes().size(), 1);
    QVERIFY(rig.read(rig.notes().first()).contains(u"assets/"_s + QFileInfo(kept).fileName()));
    QCOMPARE(QDir(rig.root() + u"/assets"_s).entryList(QDir::Files), QStringList{QFileInfo(kept).fileName()});

    // Closed after a failed save instead: the moved recording goes to the Trash.
    SheetRig closed;
    closed.remote();
    closed.take(u"首页要改"_s, closed.recording(u"take.m4a"_s), 5);
    closed.sheet->flow().generate();
    setrlimit(RLIMIT_FSIZE, &small);
    std::signal(SIGXFSZ, SIG_IGN);
    closed.sheet->flow().save(std::nullopt, std::nullopt, u"离线整理"_s);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    QCOMPARE(closed.sheet->flow().kept().size(), 1);
    // The name is read before closing, while the flow still lists the file.
    const QString name = QFileInfo(closed.sheet->flow().kept().first().path).fileName();
    closed.sheet->reject();
    QVERIFY(!QFile::exists(closed.root() + u"/assets/"_s + name));
    QCOMPARE(closed.sandbox.trashed(), QStringList{name});
}

void RudeveruSheetTest::phaseChangesAfterAFadeEnds()
{
    // Each phase change fades out a picture of the old content, which
    // removes itself when done; the next change must not reach the removed
    // one (it crashed when an article was revealed after the run's fade).
    SheetRig rig;
    // With reduced motion there would be no fade, and the test would pass without testing
    // anything.
    QVERIFY(!Motion::reduced());
    for (int i = 0; i < 3; ++i) {
        rig.take(u"一段"_s);
        // This waits in real time, since the manual clock does not move here. Sending the deferred
        // deletions then makes sure that pictures handed to deleteLater() are gone before the next
        // change of phase.
        QTest::qWait(450);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QCOMPARE(rig.sheet->flow().transcript(), u"一段\n一段\n一段"_s);
}

void RudeveruSheetTest::destroyedMidRun()
{
    // Mid-generation: nothing is saved and the late answer reaches no one.
    {
        SheetRig rig;
        rig.online();
        rig.server.answerContent(reply(u"首页改版"_s));
        const QString audio = rig.recording(u"take.m4a"_s);
        rig.take(u"首页改版的想法"_s, audio, 3);
        rig.sheet->flow().generate();
        // Every road to closing is refused while the model writes.
        rig.sheet->reject();
        rig.sheet->close();
        QVERIFY(rig.sheet->isVisible());
        rig.sheet.reset();
        // The short real wait gives the late answer time to come in, and the 10 s on the clock
        // would fire any timer left from the run, well past the minimum and the save delay.
        QTest::qWait(50);
        rig.clock.advance(10);
        QVERIFY(rig.notes().isEmpty());
        QVERIFY(!QFile::exists(audio));
    }
    // Mid-reveal: the article on screen is kept.
    {
        SheetRig rig;
        rig.online();
        rig.server.answerContent(reply(u"首页改版"_s));
        rig.take(u"首页改版的想法"_s, rig.recording(u"take.m4a"_s), 3);
        rig.sheet->flow().generate();
        // At 4 s the minimum has passed, so the answer brings the reveal at once. The clock then
        // stops short of the save delay, which leaves the saving to the sheet's destructor.
        rig.clock.advance(4);
        QTRY_COMPARE(rig.sheet->flow().phase().kind, Kind::reveal);
        rig.sheet.reset();
        QCOMPARE(rig.notes(), QStringList{u"首页改版.md"_s});
        QCOMPARE(QDir(rig.root() + u"/assets"_s).entryList(QDir::Files).size(), 1);
    }
}

void RudeveruSheetTest::realRecorder()
{
    // The page's recorder on a synthetic microphone and a scripted recogniser.
    DuoPageRig rig;
    QTemporaryDir dir;
    auto mic = std::make_unique<SyntheticAudioCapture>(AudioFormat{48000, 1});
    // The recorder takes over the backends below. The raw pointers are kept to drive them and hold
    // only as long as it lives.
    SyntheticAudioCapture *microphone = mic.get();
    auto scripted = std::make_unique<ScriptedRecognizer>();
    ScriptedRecognizer *recognizer = scripted.get();
    auto manual = std::make_unique<ManualTimerSource>();
    ManualTimerSource *timers = manual.get();
    InspirationRecorder recorder(600,
                                 InspirationRecorder::Backends{std::move(scripted), std::move(mic), std::move(manual),
                                                               [timers] { return timers->now(); }, [] { return true; },
                                                               dir.path()});
    // No timers are given, so the manual ones move the recorder alone and not the sheet.
    RudeveruSheet::Environment env;
    env.permissions = [] { return std::nullopt; };
    env.frames = false;
    // Declared after the recorder it refers to, so it is destroyed first.
    RudeveruSheet sheet(rig.services->ai(), rig.articleSources(), *rig.duo, recorder, std::nullopt, false, nullptr,
                        env);
    sheet.show();
    sheet.flow().tapMic();
    QTRY_COMPARE(sheet.flow().phase().kind, Kind::listening);
    // Half-scale 440 Hz at 48 kHz. One buffer of 1024 samples lasts about 21 ms, so the 60
    // delivered make 61440 samples, or 1.28 s of sound.
    std::vector<float> tone(1024);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * float(std::sin(2 * M_PI * 440 * double(i) / 48000));
    for (int i = 0; i < 60; ++i)
        microphone->deliver(tone);
    QCoreApplication::processEvents();
    // Delivering samples does not move the recorder's clock, so its time is advanced by hand.
    timers->advance(2);
    recognizer->say(u"我想写一篇周报"_s, true);
    sheet.flow().finishTake();
    QTRY_COMPARE(sheet.flow().phase().kind, Kind::review);
    QCOMPARE(sheet.flow().transcript(), u"我想写一篇周报"_s);
    QCOMPARE(sheet.flow().audios().size(), 1);
    // Here the file comes from the recorder itself rather than from the rig, so it shows that the
    // sound was really written.
    QVERIFY(QFile::exists(sheet.flow().audios().first().url));
    QVERIFY(sheet.flow().audios().first().duration > 0);
}

// The class with Q_OBJECT is defined in this source file, so its moc code has to be included here,
// after the definition.
QTEST_MAIN(RudeveruSheetTest)
#include "RudeveruSheetTest.moc"
