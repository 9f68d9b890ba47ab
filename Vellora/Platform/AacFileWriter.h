#pragma once

#include "Platform/AudioCapture.h"

#include <QString>

#include <memory>
#include <optional>

namespace vellora {

// Writes microphone audio to an MPEG-4 AAC file (.m4a) that ordinary players
// open. Buffers are only copied by append(), which the capture thread calls;
// encoding and writing happen on a thread of the writer's own, so the capture
// never waits for the disk.
class AacFileWriter {
public:
    // Creates the file (readable by its owner only) and prepares the encoder
    // for buffers of that format. None, with the reason, when the file or the
    // encoder cannot be set up; nothing is left behind then.
    static std::unique_ptr<AacFileWriter> create(const QString &path, const AudioFormat &input,
                                                 QString *error = nullptr);
    // Without finish() the unfinished file is deleted.
    ~AacFileWriter();

    AacFileWriter(const AacFileWriter &) = delete;
    AacFileWriter &operator=(const AacFileWriter &) = delete;

    const QString &path() const { return m_path; }
    // What the file holds: the input's rate and channels when AAC takes them,
    // else 48 kHz, and never more than two channels.
    AudioFormat outputFormat() const;
    static AudioFormat outputFormat(const AudioFormat &input);

    // Any thread; buffers after finish() are ignored.
    void append(const AudioBuffer &buffer);
    // Encodes what is queued, writes the end of the file and closes it.
    // False when anything could not be written: the partial file is deleted.
    bool finish();

private:
    struct Private;
    explicit AacFileWriter(std::unique_ptr<Private> d);

    std::unique_ptr<Private> d;
    QString m_path;
};

} // namespace vellora
