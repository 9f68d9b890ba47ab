#pragma once

#include "Services/InspirationRecorder.h"

#include <QList>
#include <QObject>
#include <QString>

namespace vellora {

// What the article writer needs of a recorder: takes, live text, levels and
// elapsed time. The writer drives the page's InspirationRecorder through
// this, and tests drive the writer through a scripted one.
class RudeveruRecorder : public QObject {
    Q_OBJECT

public:
    using Completion = InspirationRecorder::Completion;

    using QObject::QObject;

    virtual void start(Completion completion) = 0;
    virtual void stop() = 0;
    virtual void cancel() = 0;
    virtual void debugFill(const QList<float> &levels, const QString &transcript, double elapsed) = 0;
    virtual bool isRecording() const = 0;
    virtual QString transcript() const = 0;
    virtual QList<float> levels() const = 0;
    virtual double elapsed() const = 0;

signals:
    void isRecordingChanged();
    void transcriptChanged();
    void levelsChanged();
    void elapsedChanged();
};

// The page's real recorder behind that interface.
class InspirationRudeveruRecorder : public RudeveruRecorder {
    Q_OBJECT

public:
    explicit InspirationRudeveruRecorder(InspirationRecorder &recorder, QObject *parent = nullptr);

    void start(Completion completion) override { m_recorder.start(std::move(completion)); }
    void stop() override { m_recorder.stop(); }
    void cancel() override { m_recorder.cancel(); }
    void debugFill(const QList<float> &levels, const QString &transcript, double elapsed) override
    {
        m_recorder.debugFill(levels, transcript, elapsed);
    }
    bool isRecording() const override { return m_recorder.isRecording(); }
    QString transcript() const override { return m_recorder.transcript(); }
    QList<float> levels() const override { return m_recorder.levels(); }
    double elapsed() const override { return m_recorder.elapsed(); }

private:
    InspirationRecorder &m_recorder;
};

} // namespace vellora
