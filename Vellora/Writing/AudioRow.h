#pragma once

#include "records/Notes.h"

#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;

namespace vellora {

class AudioPlayer;
class Scrubber;

// A recording: play button, name, time text and seek bar, on a card.
// Follows the shared player.
//
// A record's attachment shows its file name, its stored length and size, and
// the file menu. A recording linked from a note's text shows the note's title
// for it behind a waveform mark on an accent button, its file name until it
// plays, and offers only to show the file. Time text wider than half the row
// is shortened in the middle, so the name always keeps room.
class AudioRow : public QWidget {
    Q_OBJECT

public:
    AudioRow(const halvero::NoteAttachment &attachment, const QUrl &url, std::function<void()> onRemove,
             QWidget *parent = nullptr, AudioPlayer *player = nullptr);
    AudioRow(const QUrl &url, const QString &title, QWidget *parent = nullptr, AudioPlayer *player = nullptr);

    const QUrl &url() const { return m_url; }
    // The name shown: the attachment's file name or the linked recording's title.
    const QString &title() const { return m_title; }
    bool current() const;
    // The length shown: the player's once it knows it, else the stored one.
    double length() const;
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
    AudioRow(const QUrl &url, const QString &title, bool linked, QWidget *parent, AudioPlayer *player);
    void refresh();

    QUrl m_url;
    QString m_title;
    bool m_linked;
    // What an attachment knows before it plays.
    std::optional<double> m_storedLength;
    std::optional<qint64> m_bytes;
    std::function<void()> m_onRemove;
    AudioPlayer &m_player;
    QAbstractButton *m_play;
    Scrubber *m_scrubber;
};

} // namespace vellora
