/*
 * Shows and controls one recording without keeping any playback state of its own: each question
 * about progress, text or symbol is put to the player, by way of the row's URL. Clicks and seeks
 * go out to the player, and its signals come back to refresh(), which updates the button and the
 * scrubber and schedules a repaint. Those two are child widgets placed in resizeEvent, while the
 * card, title and time are painted by the row itself, so the size hint, the placement and the
 * painting must work from the same measurements.
 */
#include "Duo/DuoAudioRow.h"

#include "Writing/AudioPlayer.h"
#include "Writing/Scrubber.h"
#include "Platform/Workspace.h"
#include "Support/AccentStore.h"
#include "Support/Appearance.h"
#include "Support/CardSurface.h"
#include "Support/Fmt.h"
#include "Support/IconButton.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>

#include <cmath>

using namespace Qt::StringLiterals;

namespace vellora {

namespace {

constexpr double paddingX = 12;
constexpr double paddingY = 10;
constexpr double buttonSide = 32;
constexpr double spacing = 12;
constexpr double columnGap = 6;
constexpr double radius = 12;

// The round play button: the symbol in the canvas colour on an accent disc.
class AccentPlayButton : public QAbstractButton {
public:
    explicit AccentPlayButton(QWidget *parent) : QAbstractButton(parent)
    {
        setFixedSize(int(buttonSide), int(buttonSide));
        setCursor(Qt::PointingHandCursor);
    }
    QString glyph = u"play.fill"_s;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AccentStore::shared().color(1).color());
        painter.drawEllipse(QRectF(rect()));
        const double side = symbolSide(12);
        Symbols::paint(painter, QRectF((width() - side) / 2, (height() - side) / 2, side, side), glyph,
                       Theme::canvas().color());
    }
};

} // namespace

// The player is held by reference, so one passed in must outlive the row; null picks the shared
// one. The closing refresh() needs both the button and the scrubber to exist.
DuoAudioRow::DuoAudioRow(const QUrl &url, const QString &title, QWidget *parent, AudioPlayer *player)
    : QWidget(parent), m_url(url), m_title(title), m_player(player ? *player : AudioPlayer::shared())
{
    m_play = new AccentPlayButton(this);
    connect(m_play, &QAbstractButton::clicked, this, [this] { m_player.toggle(m_url); });
    m_scrubber = new Scrubber([this](double fraction) { m_player.seek(m_url, fraction); }, this);
    // One slot serves all four signals because a change of URL alone can make this row current or
    // not, which alters its symbol, time text and progress together.
    for (auto signal : {&AudioPlayer::urlChanged, &AudioPlayer::playingChanged, &AudioPlayer::timeChanged,
                        &AudioPlayer::durationChanged})
        connect(&m_player, signal, this, &DuoAudioRow::refresh);
    connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    refresh();
}

bool DuoAudioRow::current() const
{
    return m_player.isCurrent(m_url);
}

// The played fraction: 30 of 120 seconds gives 0.25. A row that isn't current gives 0, and so does
// a duration of zero, which must not reach the division.
double DuoAudioRow::progress() const
{
    return current() && m_player.duration() > 0 ? m_player.time() / m_player.duration() : 0;
}

QString DuoAudioRow::timeText() const
{
    if (current())
        return Fmt::timecode(m_player.time()) + u" / "_s + Fmt::timecode(m_player.duration());
    // Times belong to the player's current URL, so other rows name their file instead; a URL that
    // isn't a local file gives an empty text.
    return QFileInfo(m_url.toLocalFile()).fileName();
}

QString DuoAudioRow::playSymbol() const
{
    return current() && m_player.playing() ? u"pause.fill"_s : u"play.fill"_s;
}

void DuoAudioRow::refresh()
{
    // The cast holds because the constructor puts an AccentPlayButton in m_play. Its glyph is a
    // plain field, so setting it repaints nothing without the update() below.
    auto *play = static_cast<AccentPlayButton *>(m_play);
    play->glyph = playSymbol();
    // Same condition as in playSymbol(): the tip and the symbol must change together.
    const QString tip = current() && m_player.playing() ? u"暂停"_s : u"播放原声"_s;
    play->setToolTip(tip);
    play->setAccessibleName(tip);
    play->update();
    m_scrubber->setProgress(progress());
    update();
}

QSize DuoAudioRow::sizeHint() const
{
    const double nameHeight = QFontMetricsF(Theme::bodyMedium()).height();
    const double column = nameHeight + columnGap + Scrubber::barHeight;
    // The taller of button and text column sets the height: a column of 28 gives 20 + 32 = 52, one
    // of 40 gives 20 + 40 = 60.
    return QSize(360, int(std::ceil(paddingY * 2 + std::max(buttonSide, column))));
}

void DuoAudioRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const double nameHeight = QFontMetricsF(Theme::bodyMedium()).height();
    const double column = nameHeight + columnGap + Scrubber::barHeight;
    // paintEvent works out the same top and left for the title line; change both together, or the
    // scrubber no longer sits under the title. In a row 360 wide, left is 12 + 32 + 12 = 56 and
    // the scrubber gets 360 - 56 - 12 = 292.
    const double top = (height() - column) / 2;
    m_play->move(int(paddingX), int((height() - buttonSide) / 2));
    const double left = paddingX + buttonSide + spacing;
    m_scrubber->setGeometry(int(left), int(top + nameHeight + columnGap), int(width() - left - paddingX),
                            int(Scrubber::barHeight));
}

void DuoAudioRow::paintEvent(QPaintEvent *)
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
    // The time, or a long file name in its place, gets at most half the line, so the title keeps
    // some room: 146 of 292 in a row 360 wide.
    const double timeWidth = std::min(QFontMetricsF(timeFont).horizontalAdvance(time), (right - left) / 2);
    painter.setFont(timeFont);
    painter.setPen(Theme::text3().color());
    painter.drawText(QRectF(right - timeWidth - 1, top, timeWidth + 1, nameMetrics.height()),
                     Qt::AlignRight | Qt::AlignVCenter,
                     QFontMetricsF(timeFont).elidedText(time, Qt::ElideMiddle, timeWidth + 1));

    const double side = symbolSide(Theme::bodyMedium().pixelSize());
    Symbols::paint(painter, QRectF(left, top + (nameMetrics.height() - side) / 2, side, side), u"waveform"_s,
                   Theme::text().color());
    const double titleLeft = left + side + 6;
    // The title takes what the time leaves, less a gap of 8; in a very narrow row that would go
    // negative, hence the floor of 0.
    const double titleWidth = std::max(0.0, right - timeWidth - 8 - titleLeft);
    painter.setFont(Theme::bodyMedium());
    painter.setPen(Theme::text().color());
    painter.drawText(QRectF(titleLeft, top, titleWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     nameMetrics.elidedText(m_title, Qt::ElideRight, titleWidth));
}

void DuoAudioRow::contextMenuEvent(QContextMenuEvent *event)
{
    // popup() returns at once, so the menu lives on the heap and deletes itself on closing. The
    // action holds its own copy of the URL.
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(u"在文件管理器中显示"_s, this, [url = m_url] { Workspace::shared().reveal({url}); });
    menu->popup(event->globalPos());
}

} // namespace vellora
