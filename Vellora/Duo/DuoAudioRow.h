#pragma once

#include <QUrl>
#include <QWidget>

class QAbstractButton;

namespace vellora {

class AudioPlayer;
class Scrubber;

// A recording linked from a free note, above its preview: play button,
// title, file name (elapsed and total time while it is the player's current
// one) and seek bar, following the shared player.
class DuoAudioRow : public QWidget {
    Q_OBJECT

public:
    DuoAudioRow(const QUrl &url, const QString &title, QWidget *parent = nullptr, AudioPlayer *player = nullptr);

    const QUrl &url() const { return m_url; }
    const QString &title() const { return m_title; }
    bool current() const;
    double progress() const;
    QString timeText() const;
    QString playSymbol() const;
    QAbstractButton *playButton() const { return m_play; }
    Scrubber *scrubber() const { return m_scrubber; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void refresh();

    QUrl m_url;
    QString m_title;
    AudioPlayer &m_player;
    QAbstractButton *m_play;
    Scrubber *m_scrubber;
};

} // namespace vellora
