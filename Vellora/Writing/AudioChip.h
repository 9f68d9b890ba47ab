#pragma once

#include <QAbstractButton>
#include <QUrl>

#include <optional>

namespace vellora {

class AudioPlayer;

// The compact play button of a recording on cards: play/pause symbol,
// waveform and a time text, on a capsule.
class AudioChip : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr double height = 24;
    static constexpr double paddingX = 9;
    static constexpr double spacing = 6;

    // duration: the length stored with the record, shown while not playing.
    AudioChip(const QUrl &url, std::optional<double> duration, QWidget *parent = nullptr,
              AudioPlayer *player = nullptr);

    QUrl url() const { return m_url; }
    void setDuration(std::optional<double> duration);

    // What the chip shows now.
    QString symbol() const;
    double progress() const;
    QString timeText() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    QUrl m_url;
    std::optional<double> m_duration;
    AudioPlayer &m_player;
};

} // namespace vellora
