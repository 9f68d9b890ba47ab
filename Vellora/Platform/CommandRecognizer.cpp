#include "Platform/CommandRecognizer.h"

#include "Platform/PcmResampler.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace vellora {

namespace {

// A line longer than this without a newline is not what the protocol speaks.
constexpr qsizetype maxLineLength = 1 << 20;

// How long a recogniser's processes get to end on TERM before KILL.
constexpr int graceMs = 1000;

// Whether a member of the group still runs. kill() counts members that have
// ended but are not reaped yet, and the recogniser itself is our child, which
// QProcess reaps only from the event loop: a wait at quit, when that loop no
// longer runs, would see it for the whole grace time. Only a member that has
// not ended keeps the group.
bool groupExists(pid_t group)
{
    if (::kill(-group, 0) != 0 && errno != EPERM)
        return false;
    QDir processes(QStringLiteral("/proc"));
    if (!processes.exists())
        return true;
    for (const QString &name : processes.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        name.toInt(&numeric);
        if (!numeric)
            continue;
        QFile stat(QStringLiteral("/proc/") + name + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid pgrp …"; the name may hold spaces and ")".
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() >= 3 && fields[2].toLongLong() == group && fields[0] != "Z" && fields[0] != "X")
            return true;
    }
    return false;
}

// The process groups of recognisers still running. A wrapper script's real
// recogniser is a grandchild nobody else knows of: its whole group is ended
// when its turn is over, and at the latest when the application quits.
class Groups {
public:
    static Groups &shared()
    {
        static Groups groups;
        return groups;
    }

    void add(pid_t group)
    {
        QMutexLocker lock(&m_lock);
        m_groups.insert(group);
        if (!m_hooked && QCoreApplication::instance()) {
            m_hooked = true;
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
                Groups::shared().endAllNow();
            });
        }
    }

    // TERM now, KILL after the grace time unless the group is gone by then.
    void end(pid_t group)
    {
        if (group <= 0 || !groupExists(group)) {
            forget(group);
            return;
        }
        ::kill(-group, SIGTERM);
        ::kill(-group, SIGCONT);
        QCoreApplication *app = QCoreApplication::instance();
        if (!app || app->thread() != QThread::currentThread()) {
            endNow({group});
            return;
        }
        QTimer::singleShot(graceMs, app, [this, group] {
            // The group's number stays taken while any member lives, so a
            // group that is still there is still ours.
            if (groupExists(group))
                ::kill(-group, SIGKILL);
            forget(group);
        });
    }

    void endAllNow()
    {
        QSet<pid_t> groups;
        {
            QMutexLocker lock(&m_lock);
            groups = m_groups;
        }
        for (pid_t group : groups) {
            ::kill(-group, SIGTERM);
            ::kill(-group, SIGCONT);
        }
        endNow(groups);
    }

private:
    // Waits out the grace time for every group at once, then kills the rest.
    void endNow(const QSet<pid_t> &groups)
    {
        for (int waited = 0; waited < graceMs; waited += 20) {
            bool any = false;
            for (pid_t group : groups)
                any = any || groupExists(group);
            if (!any)
                break;
            ::usleep(20 * 1000);
        }
        for (pid_t group : groups) {
            if (groupExists(group))
                ::kill(-group, SIGKILL);
            forget(group);
        }
    }

    void forget(pid_t group)
    {
        QMutexLocker lock(&m_lock);
        m_groups.remove(group);
    }

    QMutex m_lock;
    QSet<pid_t> m_groups;
    bool m_hooked = false;
};

class CommandSession : public QObject, public RecognitionSession {
public:
    explicit CommandSession(SpeechRecognizer::ResultHandler handler) : m_handler(std::move(handler))
    {
        // The program's own diagnostics go where ours go.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Its own process group, so that everything it starts can be ended
        // with it; and its end when we end without a word (a crash).
        const pid_t parent = ::getpid();
        m_process.setChildProcessModifier([parent] {
            ::setsid();
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent)
                ::_exit(127);
        });
        connect(&m_process, &QProcess::readyReadStandardOutput, this, [this] { readOutput(); });
        connect(&m_process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
            exited(code, status);
        });
    }

    ~CommandSession() override
    {
        m_done = true;
        endProcesses();
        // The rest of the group has its grace time; the program itself is
        // waited for here, so that nothing is left unreaped.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }

    bool start(const QStringList &command)
    {
        m_process.start(command.first(), command.mid(1));
        if (!m_process.waitForStarted(5000))
            return false;
        m_group = pid_t(m_process.processId());
        Groups::shared().add(m_group);
        return true;
    }

    void appendAudio(const AudioBuffer &buffer) override
    {
        // Runs on the capture thread: only the resampler is touched here, the
        // pipe is written on the main thread in arrival order.
        QByteArray pcm = m_resampler.process(buffer);
        if (pcm.isEmpty())
            return;
        QMetaObject::invokeMethod(this, [this, pcm = std::move(pcm)] {
            if (!m_done && !m_inputClosed && m_process.state() == QProcess::Running)
                m_process.write(pcm);
        }, Qt::QueuedConnection);
    }

    void endAudio() override
    {
        // Queued behind the audio still on its way to the pipe.
        QMetaObject::invokeMethod(this, [this] {
            if (m_inputClosed)
                return;
            m_inputClosed = true;
            m_process.closeWriteChannel();
        }, Qt::QueuedConnection);
    }

    void cancel() override
    {
        m_done = true;
        endProcesses();
    }

private:
    void readOutput()
    {
        m_line.append(m_process.readAllStandardOutput());
        qsizetype newline;
        while (!m_done && (newline = m_line.indexOf('\n')) >= 0) {
            const QByteArray line = m_line.left(newline);
            m_line.remove(0, newline + 1);
            readLine(line);
        }
        if (!m_done && m_line.size() > maxLineLength)
            fail(CommandRecognizer::MalformedOutput);
    }

    void readLine(const QByteArray &line)
    {
        if (line.trimmed().isEmpty())
            return;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        const QJsonObject object = document.object();
        const QJsonValue text = object.value(QLatin1String("text"));
        const QJsonValue final = object.value(QLatin1String("final"));
        if (error.error != QJsonParseError::NoError || !document.isObject() || !text.isString()
            || !(final.isUndefined() || final.isBool())) {
            fail(CommandRecognizer::MalformedOutput);
            return;
        }
        RecognitionResult result{text.toString(), final.toBool(false), std::nullopt};
        if (result.isFinal)
            finish();
        m_handler(result);
    }

    void exited(int code, QProcess::ExitStatus status)
    {
        // Whatever the program wrote before it went counts, a last line
        // without its newline included.
        readOutput();
        if (!m_done && !m_line.trimmed().isEmpty()) {
            const QByteArray line = m_line;
            m_line.clear();
            readLine(line);
        }
        // The program is gone; what it started is of no more use.
        endProcesses();
        if (m_done)
            return;
        if (status == QProcess::CrashExit || code != 0) {
            fail(CommandRecognizer::Crashed);
            return;
        }
        m_done = true;
        m_handler(RecognitionResult{QString(), true, std::nullopt});
    }

    void fail(int code)
    {
        finish();
        m_handler(RecognitionResult{QString(), false, code});
    }

    // The session has said its last word: the program is not needed any more.
    void finish()
    {
        m_done = true;
        endProcesses();
    }

    // Ends the program and everything it started, once.
    void endProcesses()
    {
        if (m_group <= 0)
            return;
        const pid_t group = std::exchange(m_group, 0);
        // The program's exit is of no interest any more; the group's end is
        // seen to by the shared list, also after this session is gone.
        m_process.disconnect(this);
        Groups::shared().end(group);
    }

    SpeechRecognizer::ResultHandler m_handler;
    QProcess m_process;
    PcmResampler m_resampler{CommandRecognizer::sampleRate};
    QByteArray m_line;
    pid_t m_group = 0;
    bool m_done = false;
    bool m_inputClosed = false;
};

} // namespace

QStringList CommandRecognizer::configuredCommand()
{
    return QProcess::splitCommand(qEnvironmentVariable("VELLORA_ASR_COMMAND"));
}

CommandRecognizer::CommandRecognizer(QStringList command) : m_command(std::move(command)) {}

bool CommandRecognizer::isAvailable() const
{
    if (m_command.isEmpty() || m_command.first().isEmpty())
        return false;
    const QString program = m_command.first();
    if (!program.contains(QLatin1Char('/')))
        return !QStandardPaths::findExecutable(program).isEmpty();
    const QFileInfo info(program);
    return info.isFile() && info.isExecutable();
}

std::shared_ptr<RecognitionSession> CommandRecognizer::startSession(const Options &, ResultHandler handler)
{
    if (!isAvailable())
        return nullptr;
    // The session may be let go of inside one of its own signals, or by the
    // capture thread's last reference: it is deleted from the event loop.
    std::shared_ptr<CommandSession> session(new CommandSession(std::move(handler)),
                                            [](CommandSession *s) { s->deleteLater(); });
    if (!session->start(m_command))
        return nullptr;
    return session;
}

} // namespace vellora
