#pragma once

#include "records/Notes.h"

#include <QUrl>
#include <QWidget>

#include <functional>

class QAbstractButton;

namespace vellora {

class AudioPlayer;
class Scrubber;

// A recording of a record: play button, name, time text and seek bar, on a
// card. Follows the shared player.
class AudioRow : public QWidget {
    Q_OBJECT

public:
    AudioRow(const halvero::NoteAttachment &attachment, const QUrl &url, std::function<void()> onRemove,
             QWidget *parent = nullptr, AudioPlayer *player = nullptr);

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
    void refresh();

    halvero::NoteAttachment m_attachment;
    QUrl m_url;
    std::function<void()> m_onRemove;
    AudioPlayer &m_player;
    QAbstractButton *m_play;
    Scrubber *m_scrubber;
};

} // namespace vellora
