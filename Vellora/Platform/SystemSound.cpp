#include "SystemSound.h"

#include "Platform/SoundOutput.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QMediaPlayer>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace vellora::SystemSound {

QString file(const QString &name)
{
    static const QHash<QString, QString> sounds{
        {u"Glass"_s, u"stereo/message-new-instant.oga"_s},
        {u"Pop"_s, u"stereo/message.oga"_s},
        {u"Purr"_s, u"stereo/complete.oga"_s},
        {u"Basso"_s, u"stereo/dialog-error.oga"_s},
    };
    const QString sound = sounds.value(name);
    if (sound.isEmpty())
        return {};
    return u"/usr/share/sounds/freedesktop/"_s + sound;
}

void play(const QString &name)
{
    const QString path = file(name);
    if (path.isEmpty() || !QFileInfo::exists(path) || !QCoreApplication::instance() || !SoundOutput::available())
        return;
    // Each sound plays on its own player, which goes away when it is done.
    auto *player = new QMediaPlayer(QCoreApplication::instance());
    auto *output = new QAudioOutput(player);
    player->setAudioOutput(output);
    QObject::connect(player, &QMediaPlayer::mediaStatusChanged, player, [player](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia)
            player->deleteLater();
    });
    QObject::connect(player, &QMediaPlayer::errorOccurred, player, [player] { player->deleteLater(); });
    player->setSource(QUrl::fromLocalFile(path));
    player->play();
}

} // namespace vellora::SystemSound
