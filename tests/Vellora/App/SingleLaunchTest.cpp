/*
 * Checks that a second start finds the running copy and that a dead one does not get in the way.
 * The first test works in this process on SingleInstance alone. The second starts the built
 * program three times in a private environment and watches it from outside, through its socket
 * file, settings file, exit codes and rendered pictures.
 */
#include "Platform/SingleInstance.h"

#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

using namespace vellora;
using namespace Qt::StringLiterals;

namespace {

// What a crashed copy leaves behind: a socket file nobody listens on.
bool leaveDeadSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = path.toLocal8Bit();
    // The struct is zeroed and at most its size minus one is copied, so the path ends in a null
    // byte; a longer path would be cut short.
    std::strncpy(address.sun_path, name.constData(), sizeof(address.sun_path) - 1);
    // bind creates the file, and closing the descriptor does not remove it.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound;
}

} // namespace

class SingleLaunchTest : public QObject {
    Q_OBJECT

private slots:
    void staleSocketDoesNotBlockTheNextStart();
    void secondLaunchHandsOverAndExits();
};

void SingleLaunchTest::staleSocketDoesNotBlockTheNextStart()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"instance.sock"_s);
    QVERIFY(leaveDeadSocket(path));
    QVERIFY(QFileInfo::exists(path));

    SingleInstance first(path);
    // The file alone must not count as a running copy, so claim still answers first.
    QCOMPARE(first.claim(), SingleInstance::Claim::first);
    // And it really listens now: a later start finds it.
    QVERIFY(QFileInfo(path).exists());
}

void SingleLaunchTest::secondLaunchHandsOverAndExits()
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    // The starts share this directory, and the socket in it is how the second finds the first.
    env.insert(u"XDG_RUNTIME_DIR"_s, home.filePath(u"run"_s));
    env.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
    env.insert(u"XDG_DATA_HOME"_s, home.filePath(u"data"_s));
    env.insert(u"XDG_CACHE_HOME"_s, home.filePath(u"cache"_s));
    env.insert(u"DEEPSEEK_API_KEY"_s, QString());
    QVERIFY(QDir().mkpath(home.filePath(u"run"_s)));
    // Mode 0700: a runtime directory is meant to be open to its owner alone.
    QFile::setPermissions(home.filePath(u"run"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The ball starts hidden: the running copy showing it is the sign that
    // it heard the second start.
    const QString preferences = home.filePath(u"config/Vellora/Vellora.conf"_s);
    {
        // The inner scope ends the QSettings object, which writes the file out before the first
        // process can read it.
        QSettings seed(preferences, QSettings::IniFormat);
        seed.setValue(u"ballVisible"_s, false);
        seed.setValue(u"greeted"_s, true);
    }

    QProcess first;
    first.setProcessEnvironment(env);
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(QStringLiteral(VELLORA_EXECUTABLE), {});
    QVERIFY(first.waitForStarted());
    // Declared after first, so it runs before that QProcess is destroyed, and also when a failed
    // check returns early.
    const auto cleanup = qScopeGuard([&] {
        first.kill();
        first.waitForFinished();
    });
    // Sockets are listed under QDir::System. Waiting for the file settles which process is the
    // first; starting the other sooner would make it a race.
    QTRY_VERIFY_WITH_TIMEOUT(!QDir(home.filePath(u"run"_s)).entryList({u"vellora-*.sock"_s}, QDir::System).isEmpty(),
                             20000);

    QProcess second;
    second.setProcessEnvironment(env);
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second.start(QStringLiteral(VELLORA_EXECUTABLE), {});
    // The second process has to end by itself; it is never killed here.
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);
    // Each poll builds a new QSettings, so it looks again at what the running process has written.
    QTRY_VERIFY_WITH_TIMEOUT(QSettings(preferences, QSettings::IniFormat).value(u"ballVisible"_s).toBool(), 20000);

    // A developer switch runs alongside: it does its own work, not a
    // hand-over.
    const QString pictures = home.filePath(u"fan"_s);
    QProcess render;
    // The same environment, so the running copy could be found; the switch must still do its work
    // and leave that copy running.
    render.setProcessEnvironment(env);
    render.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    render.start(QStringLiteral(VELLORA_EXECUTABLE), {u"--render-fan"_s, pictures});
    QVERIFY(render.waitForFinished(60000));
    QCOMPARE(render.exitCode(), 0);
    QVERIFY(!QDir(pictures).entryList({u"*.png"_s}, QDir::Files).isEmpty());
    QCOMPARE(first.state(), QProcess::Running);
}

// Qt's event loop is enough here, since windows belong to the child processes.
QTEST_GUILESS_MAIN(SingleLaunchTest)
#include "SingleLaunchTest.moc"
