#include "Platform/CommandRecognizer.h"

#include "Platform/PcmResampler.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

namespace vellora {

namespace {

// A line longer than this without a newline is not what the protocol speaks.
constexpr qsizetype maxLineLength = 1 << 20;

class CommandSession : public QObject, public RecognitionSession {
public:
    explicit CommandSession(SpeechRecognizer::ResultHandler handler) : m_handler(std::move(handler))
    {
        // The program's own diagnostics go where ours go.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        connect(&m_process, &QProcess::readyReadStandardOutput, this, [this] { readOutput(); });
        connect(&m_process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
            exited(code, status);
        });
    }

    ~CommandSession() override
    {
        m_done = true;
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }

    bool start(const QStringList &command)
    {
        m_process.start(command.first(), command.mid(1));
        return m_process.waitForStarted(5000);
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
        if (m_process.state() != QProcess::NotRunning)
            m_process.kill();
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
        if (m_process.state() != QProcess::NotRunning)
            m_process.kill();
    }

    SpeechRecognizer::ResultHandler m_handler;
    QProcess m_process;
    PcmResampler m_resampler{CommandRecognizer::sampleRate};
    QByteArray m_line;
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
