/*
 * Forwards speech, completion callback included, to a Speaker that must outlive this object.
 */
#include "SpeechOutput.h"

#include "Services/Speaker.h"

namespace vellora {

void SpeakerOutput::speak(const QString &text, std::function<void()> then)
{
    m_speaker.speak(text, std::move(then));
}

void SpeakerOutput::stop()
{
    m_speaker.stop();
}

} // namespace vellora
