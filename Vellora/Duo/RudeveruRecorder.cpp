/*
 * Passes the wrapped recorder's four change signals on under the writer's interface; with the
 * header's forwarding calls, that lets the writer and its sheet work without knowing which
 * recorder is behind them.
 */
#include "Duo/RudeveruRecorder.h"

namespace vellora {

// Keeps a reference and not ownership, so the given recorder has to outlive this adapter.
InspirationRudeveruRecorder::InspirationRudeveruRecorder(InspirationRecorder &recorder, QObject *parent)
    : RudeveruRecorder(parent)
    , m_recorder(recorder)
{
    connect(&recorder, &InspirationRecorder::isRecordingChanged, this, &RudeveruRecorder::isRecordingChanged);
    connect(&recorder, &InspirationRecorder::transcriptChanged, this, &RudeveruRecorder::transcriptChanged);
    connect(&recorder, &InspirationRecorder::levelsChanged, this, &RudeveruRecorder::levelsChanged);
    connect(&recorder, &InspirationRecorder::elapsedChanged, this, &RudeveruRecorder::elapsedChanged);
}

} // namespace vellora
