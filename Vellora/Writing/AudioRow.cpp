#include "Writing/AudioRow.h"

#include "Writing/AudioPlayer.h"
#include "Writing/FileMenu.h"
#include "Writing/Scrubber.h"
#include "Support/Appearance.h"
#include "Support/CardSurface.h"
#include "Support/Fmt.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>

namespace vellora {

namespace {

constexpr double paddingX = 12;
constexpr double paddingY = 10;
constexpr double buttonSide = 32;
constexpr double spacing = 12;
constexpr double columnGap = 6;
constexpr double radius = 10;

// The round play button: the symbol in the canvas colour on a text-coloured disc.
class PlayButton : public QAbstractButton {
public:
    explicit PlayButton(QWidget *parent) : QAbstractButton(parent)
    {
        setFixedSize(int(buttonSide), int(buttonSide));
        setCursor(Qt::PointingHandCursor);
    }
    QString symbol = QStringLiteral("play.fill");

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::text().color());
        painter.drawEllipse(QRectF(rect()));
        const double side = 12 * 1.15;
        Symbols::paint(painter, QRectF((width() - side) / 2, (height() - side) / 2, side, side), symbol,
                       Theme::canvas().color());
    }
};

} // namespace

AudioRow::AudioRow(const halvero::NoteAttachment &attachment, const QUrl &url, std::function<void()> onRemove,
                   QWidget *parent, AudioPlayer *player)
    : QWidget(parent), m_attachment(attachment), m_url(url), m_onRemove(std::move(onRemove)),
      m_player(player ? *player : AudioPlayer::shared())
{
    auto *play = new PlayButton(this);
    m_play = play;
    connect(m_play, &QAbstractButton::clicked, this, [this] { m_player.toggle(m_url); });
    m_scrubber = new Scrubber([this](double fraction) { m_player.seek(m_url, fraction); }, this);
    for (auto signal : {&AudioPlayer::urlChanged, &AudioPlayer::playingChanged, &AudioPlayer::timeChanged,
                        &AudioPlayer::durationChanged})
        connect(&m_player, signal, this, &AudioRow::refresh);
    connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    refresh();
}

bool AudioRow::current() const
{
    return m_player.isCurrent(m_url);
}

double AudioRow::length() const
{
    if (current() && m_player.duration() > 0)
        return m_player.duration();
    return m_attachment.duration.value_or(0);
}

double AudioRow::progress() const
{
    const double d = length();
    return current() && d > 0 ? m_player.time() / d : 0;
}

QString AudioRow::timeText() const
{
    if (current())
        return Fmt::timecode(m_player.time()) + QStringLiteral(" / ") + Fmt::timecode(length());
    QStringList parts;
    if (m_attachment.duration)
        parts << Fmt::clock(*m_attachment.duration);
    parts << Fmt::bytes(m_attachment.bytes);
    return parts.join(QStringLiteral(" · "));
}

QString AudioRow::playSymbol() const
{
    return current() && m_player.playing() ? QStringLiteral("pause.fill") : QStringLiteral("play.fill");
}

void AudioRow::refresh()
{
    auto *play = static_cast<PlayButton *>(m_play);
    play->symbol = playSymbol();
    const QString tip = current() && m_player.playing() ? QStringLiteral("暂停") : QStringLiteral("播放");
    play->setToolTip(tip);
    play->setAccessibleName(tip);
    play->update();
    m_scrubber->setProgress(progress());
    update();
}

QSize AudioRow::sizeHint() const
{
    const double nameHeight = QFontMetricsF(Theme::bodyMedium()).height();
    const double column = nameHeight + columnGap + Scrubber::barHeight;
    return QSize(360, int(std::ceil(paddingY * 2 + std::max(buttonSide, column))));
}

void AudioRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const double nameHeight = QFontMetricsF(Theme::bodyMedium()).height();
    const double column = nameHeight + columnGap + Scrubber::barHeight;
    const double top = (height() - column) / 2;
    m_play->move(int(paddingX), int((height() - buttonSide) / 2));
    const double left = paddingX + buttonSide + spacing;
    m_scrubber->setGeometry(int(left), int(top + nameHeight + columnGap), int(width() - left - paddingX),
                            int(Scrubber::barHeight));
}

void AudioRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect());
    Card::paintBackground(painter, card, radius, false);
    Card::paintBorder(painter, card, radius);

    const QFontMetricsF nameMetrics(Theme::bodyMedium());
    const double column = nameMetrics.height() + columnGap + Scrubber::barHeight;
    const double top = (height() - column) / 2;
    const double left = paddingX + buttonSide + spacing;
    const double right = width() - paddingX;

    const QFont timeFont = Theme::monospacedDigits(11);
    const QString time = timeText();
    const double timeWidth = QFontMetricsF(timeFont).horizontalAdvance(time);
    painter.setFont(timeFont);
    painter.setPen(Theme::text3().color());
    painter.drawText(QRectF(right - timeWidth - 1, top, timeWidth + 1, nameMetrics.height()),
                     Qt::AlignRight | Qt::AlignVCenter, time);

    const double nameWidth = std::max(0.0, right - timeWidth - 8 - left);
    painter.setFont(Theme::bodyMedium());
    painter.setPen(Theme::text().color());
    painter.drawText(QRectF(left, top, nameWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     nameMetrics.elidedText(m_attachment.originalName, Qt::ElideMiddle, nameWidth));
}

void AudioRow::contextMenuEvent(QContextMenuEvent *event)
{
    fileMenu(m_url, m_onRemove, this)->popup(event->globalPos());
}

} // namespace vellora
