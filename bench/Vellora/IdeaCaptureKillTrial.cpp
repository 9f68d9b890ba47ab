// Crash trial of idea captures: a child process captures spoken ideas one
// after another, each with its recording, into an idea store that already
// holds a few thousand ideas (so that saving them takes a while), and is
// killed with SIGKILL at a random moment; a fresh process then starts as the
// application does, and every recording is looked for: named by an idea, or
// else still waiting for its capture under the recorder's own name, never
// left behind unclaimed.
//
// "waiting" runs the other case: one capture whose model never answers,
// ended while it waits, by SIGKILL or by a normal quit; the start after it
// must bring the idea back with its words and leave no recording behind in
// the recordings folder. Run by hand, never by ctest:
//
//   trial_IdeaCaptureKillTrial [kills=300]
//   trial_IdeaCaptureKillTrial waiting [kills=300] [quits=50]
#include "Inspirations/InspirationStore.h"
#include "KillTrialKit.h"
#include "Platform/Keychain.h"
#include "Services/AIService.h"
#include "Services/InspirationRecorder.h"
#include "Support/NetworkMonitor.h"
#include "Support/SettingsStore.h"

#include <QEventLoop>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace vellora;
using namespace killtrial;

namespace {

constexpr int seeded = 4000;
constexpr int recordingSize = 64 << 10;
// The words of the capture that waits for its model, found again by this.
const QString waitingWords = u"刚想到：周会改成站着开，十五分钟结束，结论当场写进纪要。"_s;

QString minutesOf(const QString &home)
{
    return home + u"/Vellora/会议纪要"_s;
}

QByteArray seededIdeas()
{
    QTemporaryDir dir;
    QList<Inspiration> items;
    const QDateTime start = QDateTime::currentDateTime();
    for (int i = 0; i < seeded; ++i) {
        Inspiration idea;
        idea.id = u"IDEA-%1"_s.arg(i);
        idea.created = start.addSecs(-3600 * 5 * i);
        idea.title = u"周报改成一页纸 %1"_s.arg(i);
        idea.raw = u"刚想到一个点子：把周报改成一页纸，只写结论和下周要别人帮忙的事。第 %1 条。"_s.arg(i);
        idea.content = idea.raw;
        idea.tags = {u"周报"_s, u"效率"_s};
        idea.categoryID = u"work"_s;
        idea.organizedBy = InspirationStore::offlineLabel;
        items.append(idea);
    }
    InspirationRepository(dir.path()).save({halvero::InspirationCategory::defaults(), items});
    return bytesOf(InspirationRepository(dir.path()).file());
}

// What the child needs to organise ideas without a model.
struct Offline {
    std::unique_ptr<SettingsStore> settings;
    NetworkMonitor network{false};
    std::unique_ptr<AIService> ai;

    explicit Offline(const QString &home)
    {
        Keychain::disabled = true;
        settings = std::make_unique<SettingsStore>(
            std::make_unique<QSettings>(home + u"/settings.ini"_s, QSettings::IniFormat));
        ai = std::make_unique<AIService>(*settings, network);
    }
};

// A model on loopback that takes every request and never answers, so that
// the capture waits for the client's time-out.
struct SilentModel {
    QTcpServer server;
    QList<QTcpSocket *> held;

    SilentModel()
    {
        if (!server.listen(QHostAddress::LocalHost))
            qFatal("cannot listen on loopback");
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = server.nextPendingConnection())
                held.append(socket);
        });
    }
    QString url() const { return u"http://127.0.0.1:%1"_s.arg(server.serverPort()); }
};

// The waiting child: one capture of the recorder's recording, its model
// silent; it waits until it is killed or, with quitAfter at 0 or more,
// quits normally that many milliseconds after it said it was ready.
int waitingChild(int quitAfter)
{
    Offline offline(QDir::homePath());
    SilentModel model;
    offline.settings->setLlmBaseURL(model.url());
    InspirationStore store(minutesOf(QDir::homePath()), *offline.ai);
    const QString recordings = InspirationRecorder::recordingsFolder();
    QDir().mkpath(recordings);
    const QString recording =
        recordings + u"/inspiration-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + u".m4a"_s;
    writeBytes(recording, filler(7, recordingSize));
    std::printf("ready\n");
    std::fflush(stdout);
    QEventLoop loop;
    store.capture(waitingWords, recording, 4.0, std::nullopt, QDateTime::currentDateTime(), [] {
        std::printf("answered\n");
        std::fflush(stdout);
    });
    if (quitAfter >= 0)
        QTimer::singleShot(quitAfter, &loop, &QEventLoop::quit);
    loop.exec();
    return 0;
}

// The child: captures until it is killed, each recording as the recorder
// leaves it when the speaking ends.
int child()
{
    Offline offline(QDir::homePath());
    InspirationStore store(minutesOf(QDir::homePath()), *offline.ai);
    const QString recordings = InspirationRecorder::recordingsFolder();
    QDir().mkpath(recordings);
    std::printf("ready\n");
    std::fflush(stdout);
    for (int n = 0;; ++n) {
        const QString recording =
            recordings + u"/inspiration-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + u".m4a"_s;
        writeBytes(recording, filler(n, recordingSize));
        QEventLoop loop;
        bool done = false;
        store.capture(u"第 %1 个想法：把周会改成站着开，十五分钟结束。"_s.arg(n), recording, 4.0, std::nullopt,
                      QDateTime::currentDateTime(), [&] {
                          done = true;
                          loop.quit();
                      });
        if (!done)
            loop.exec();
    }
}

// A start after the kill, as the application's: what the ideas name and
// what the recordings folders hold.
int check()
{
    Offline offline(QDir::homePath());
    InspirationStore store(minutesOf(QDir::homePath()), *offline.ai);
    store.claimStrandedRecordings();
    QSet<QString> named;
    for (const Inspiration &idea : store.items())
        if (idea.audioFile)
            named.insert(*idea.audioFile);
    int filed = 0, unnamedInAudio = 0, missing = 0, waitingOwn = 0, waitingCaptured = 0;
    const QDir audio(store.repo().audioFolder());
    for (const QString &name : audio.entryList(QDir::Files))
        ++(named.contains(name) ? filed : unnamedInAudio);
    for (const QString &name : named)
        if (!QFileInfo::exists(audio.filePath(name)))
            ++missing;
    for (const QString &name : QDir(InspirationRecorder::recordingsFolder()).entryList(QDir::Files))
        ++(name.startsWith(u"inspiration-"_s) ? waitingOwn : waitingCaptured);
    const int words = int(std::count_if(store.items().cbegin(), store.items().cend(),
                                        [](const Inspiration &idea) { return idea.raw == waitingWords; }));
    std::printf("IDEAS %lld FILED %d UNNAMED %d MISSING %d OWN %d CAPTURED %d TOLD %d WORDS %d\n",
                qlonglong(store.items().size()), filed, unnamedInAudio, missing, waitingOwn, waitingCaptured,
                store.lastError() ? 1 : 0, words);
    return 0;
}

int trials(int kills)
{
    const QByteArray ideas = seededIdeas();
    QRandomGenerator random(62);
    qlonglong filed = 0, unnamed = 0, missing = 0, own = 0, captured = 0, told = 0, lostIdeas = 0;
    int faults = 0;
    for (int t = 0; t < kills; ++t) {
        QTemporaryDir home;
        writeBytes(InspirationRepository(minutesOf(home.path())).file(), ideas);
        run(home.path(), {u"child"_s}, int(random.bounded(1500)));
        const QStringList lines = run(home.path(), {u"check"_s}, -1);
        const QStringList f = lines.value(0).split(u' ');
        if (f.size() < 14 || f[0] != u"IDEAS"_s)
            qFatal("the check said %s", qPrintable(lines.join(u'\n')));
        const int count = f[1].toInt();
        filed += f[3].toInt();
        unnamed += f[5].toInt();
        missing += f[7].toInt();
        own += f[9].toInt();
        captured += f[11].toInt();
        told += f[13].toInt();
        lostIdeas += count < seeded ? seeded - count : 0;
        if (f[5].toInt() || f[7].toInt() || f[11].toInt() || count < seeded)
            ++faults;
    }
    std::printf("killed captures %d: recordings filed under an idea %lld; unclaimed in the ideas' audio folder %lld, "
                "unclaimed in the recordings folder under an idea's id %lld; ideas naming a missing recording %lld; "
                "recordings still waiting for their capture under the recorder's name %lld; seeded ideas lost "
                "%lld; runs with any fault %d; starts that told the user %lld\n",
                kills, filed, unnamed, captured, missing, own, lostIdeas, faults, told);
    return 0;
}

// Kills and quits while one capture waits for a silent model.
int waitingTrials(int kills, int quits)
{
    const QByteArray ideas = seededIdeas();
    QRandomGenerator random(69);
    struct Tally {
        int runs = 0, answered = 0, lostIdeas = 0, lostWords = 0, leftInCache = 0, unnamed = 0, missing = 0;
    };
    Tally tally[2];
    for (int t = 0; t < kills + quits; ++t) {
        const bool quit = t >= kills;
        Tally &into = tally[quit ? 1 : 0];
        QTemporaryDir home;
        writeBytes(InspirationRepository(minutesOf(home.path())).file(), ideas);
        const int delay = int(random.bounded(1500));
        const QStringList said = quit ? run(home.path(), {u"child"_s, u"waiting"_s, QString::number(delay)}, -1)
                                      : run(home.path(), {u"child"_s, u"waiting"_s}, delay);
        const QStringList lines = run(home.path(), {u"check"_s}, -1);
        const QStringList f = lines.value(0).split(u' ');
        if (f.size() < 16 || f[0] != u"IDEAS"_s)
            qFatal("the check said %s", qPrintable(lines.join(u'\n')));
        ++into.runs;
        into.answered += said.contains(u"answered"_s) ? 1 : 0;
        into.lostIdeas += f[1].toInt() < seeded + 1 ? 1 : 0;
        into.lostWords += f[15].toInt() == 1 ? 0 : 1;
        into.leftInCache += f[9].toInt() + f[11].toInt();
        into.unnamed += f[5].toInt();
        into.missing += f[7].toInt();
    }
    for (int i = 0; i < 2; ++i)
        std::printf("%s during the model's wait %d (the model answered in %d): ideas lost %d; ideas without "
                    "their words %d; recordings left in the recordings folder %d; unclaimed in the ideas' audio "
                    "folder %d; ideas naming a missing recording %d\n",
                    i ? "normal quits" : "kills", tally[i].runs, tally[i].answered, tally[i].lostIdeas,
                    tally[i].lostWords, tally[i].leftInCache, tally[i].unnamed, tally[i].missing);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    return killtrial::trialMain(
        argc, argv,
        [](const QStringList &args) {
            return args.value(0) == u"waiting"_s ? waitingChild(args.value(1, u"-1"_s).toInt()) : child();
        },
        check,
        [](const QStringList &args) {
            if (args.value(0) == u"waiting"_s)
                return waitingTrials(args.value(1, u"300"_s).toInt(), args.value(2, u"50"_s).toInt());
            return trials(args.isEmpty() ? 300 : args[0].toInt());
        });
}
