/*
 * Draws one recording as a card and passes clicks and seeks on to an AudioPlayer. The row keeps no
 * playback state: every player signal runs refresh, which asks the player whether this row's URL
 * is the current one and derives symbol, tooltip and progress from the answer. The name and time
 * text are painted directly, while the play button and the scrubber are child widgets. resizeEvent
 * places those children with the same column arithmetic that paintEvent uses for the text, so the
 * two must change together.
 */
#include "Writing/AudioRow.h"

#include "Writing/AudioPlayer.h"
#include "Writing/FileMenu.h"
#include "Writing/Scrubber.h"
#include "Support/AccentStore.h"
#include "Support/Appearance.h"
#include "Support/CardSurface.h"
#include "Support/Fmt.h"
#include "Support/IconButton.h"
#include "Support/PageMessageHost.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QFileInfo>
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
constexpr double attachmentRadius = 10;
constexpr double linkedRadius = 12;

// The round play button: the symbol in the canvas colour on a disc in the
// text colour, or in the accent for a linked recording.
class PlayButton : public QAbstractButton {
public:
    PlayButton(bool accent, QWidget *parent) : QAbstractButton(parent), accent(accent)
    {
        setFixedSize(int(buttonSide), int(buttonSide));
        setCursor(Qt::PointingHandCursor);
    }
    const bool accent;
    QString symbol = QStringLiteral("play.fill");

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent ? AccentStore::shared().color(1).color() : Theme::text().color());
        painter.drawEllipse(QRectF(rect()));
        // The glyph is solid: the outline symbol's thin strokes on the light
        // accent of the dark look made the button read as a disabled one.
        const QColor glyph = Theme::canvas().color();
        painter.setPen(QPen(glyph, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(glyph);
        const QPointF c = QRectF(rect()).center();
        if (symbol == QStringLiteral("pause.fill")) {
            // Each bar is 2.5 wide about its own middle, so they span -4 to -1.5 and 1.5 to 4 from
            // the centre, with a gap of 3 between them.
            for (const double x : {-2.75, 2.75})
                painter.drawRoundedRect(QRectF(c.x() + x - 1.25, c.y() - 4.75, 2.5, 9.5), 0.75, 0.75);
        } else {
            // Its middle, not its box, sits on the disc's centre.
            const QPointF points[] = {c + QPointF(-3.25, -5.25), c + QPointF(5.5, 0), c + QPointF(-3.25, 5.25)};
            painter.drawPolygon(points, 3);
        }
    }
};

} // namespace

AudioRow::AudioRow(const halvero::NoteAttachment &attachment, const QUrl &url, std::function<void()> onRemove,
                   QWidget *parent, AudioPlayer *player)
    : AudioRow(url, attachment.originalName, false, parent, player)
{
    // The delegated constructor has already refreshed the row without these values, hence the
    // second refresh below once they are set.
    m_storedLength = attachment.duration;
    m_bytes = attachment.bytes;
    m_onRemove = std::move(onRemove);
    refresh();
}

AudioRow::AudioRow(const QUrl &url, const QString &title, QWidget *parent, AudioPlayer *player)
    : AudioRow(url, title, true, parent, player)
{
}

// Both public constructors end here. A null player means the shared one; a player passed in is
// kept by reference and must outlive the row.
AudioRow::AudioRow(const QUrl &url, const QString &title, bool linked, QWidget *parent, AudioPlayer *player)
    : QWidget(parent), m_url(url), m_title(title), m_linked(linked), m_player(player ? *player : AudioPlayer::shared())
{
    m_play = new PlayButton(linked, this);
    connect(m_play, &QAbstractButton::clicked, this, [this] { m_player.toggle(m_url); });
    m_scrubber = new Scrubber([this](double fraction) { m_player.seek(m_url, fraction); }, this);
    // These signals also fire for other recordings. That is how a row falls back to its idle look
    // when another file takes over the player.
    for (auto signal : {&AudioPlayer::urlChanged, &AudioPlayer::playingChanged, &AudioPlayer::timeChanged,
                        &AudioPlayer::durationChanged, &AudioPlayer::failureChanged})
        connect(&m_player, signal, this, &AudioRow::refresh);
    // Colours are read while painting, so a repaint is enough to follow a change of appearance.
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
    // The player reports 0 until it knows the length, and the stored length fills in for that
    // time.
    if (current() && m_player.duration() > 0)
        return m_player.duration();
    return m_storedLength.value_or(0);
}

double AudioRow::progress() const
{
    // An unknown length gives 0 rather than a division by zero. At 30 of 120 seconds the result is
    // 0.25.
    const double d = length();
    return current() && d > 0 ? m_player.time() / d : 0;
}

QString AudioRow::timeText() const
{
    // The order matters: a failed file is still the current one, so its reason must be tested
    // before the running time.
    if (current() && !m_player.failure().isEmpty())
        return m_player.failure();
    if (current())
        return Fmt::timecode(m_player.time()) + QStringLiteral(" / ") + Fmt::timecode(length());
    if (m_linked)
        return QFileInfo(m_url.toLocalFile()).fileName();
    // Length and size are each optional; with neither, the text is empty.
    QStringList parts;
    if (m_storedLength)
        parts << Fmt::clock(*m_storedLength);
    if (m_bytes)
        parts << Fmt::bytes(*m_bytes);
    return parts.join(QStringLiteral(" · "));
}

QString AudioRow::playSymbol() const
{
    return current() && m_player.playing() ? QStringLiteral("pause.fill") : QStringLiteral("play.fill");
}

void AudioRow::refresh()
{
    // The header knows only QAbstractButton because PlayButton is local to this file. The cast
    // holds as long as the constructor is the one place that sets m_play.
    auto *play = static_cast<PlayButton *>(m_play);
    play->symbol = playSymbol();
    const QString tip = current() && m_player.playing() ? QStringLiteral("暂停")
                        : m_linked                           ? QStringLiteral("播放原声")
                                                             : QStringLiteral("播放");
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
    // The taller of button and text column decides the height: with a column of up to 32 the row
    // is 32 + 2 * 10 = 52 high.
    return QSize(360, int(std::ceil(paddingY * 2 + std::max(buttonSide, column))));
}

void AudioRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const double nameHeight = QFontMetricsF(Theme::bodyMedium()).height();
    const double column = nameHeight + columnGap + Scrubber::barHeight;
    // The name line and the scrubber are centred as one block, and the button is centred on its
    // own.
    const double top = (height() - column) / 2;
    m_play->move(int(paddingX), int((height() - buttonSide) / 2));
    // The column starts at 12 + 32 + 12 = 56, so a row 360 wide leaves the scrubber 360 - 56 - 12
    // = 292.
    const double left = paddingX + buttonSide + spacing;
    m_scrubber->setGeometry(int(left), int(top + nameHeight + columnGap), int(width() - left - paddingX),
                            int(Scrubber::barHeight));
}

void AudioRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect());
    const double radius = m_linked ? linkedRadius : attachmentRadius;
    Card::paintBackground(painter, card, radius, false);
    Card::paintBorder(painter, card, radius);

    const QFontMetricsF nameMetrics(Theme::bodyMedium());
    const double column = nameMetrics.height() + columnGap + Scrubber::barHeight;
    const double top = (height() - column) / 2;
    const double left = paddingX + buttonSide + spacing;
    const double right = width() - paddingX;

    const QFont timeFont = Theme::monospacedDigits(11);
    const QString time = timeText();
    // The time is measured first and capped at half the column, since the name gets what is left.
    // In a row 360 wide the cap is (348 - 56) / 2 = 146.
    const double timeWidth = std::min(QFontMetricsF(timeFont).horizontalAdvance(time), (right - left) / 2);
    painter.setFont(timeFont);
    painter.setPen(Theme::text3().color());
    // One unit more than the measured width leaves room for rounding, so a text that fits is not
    // shortened.
    painter.drawText(QRectF(right - timeWidth - 1, top, timeWidth + 1, nameMetrics.height()),
                     Qt::AlignRight | Qt::AlignVCenter,
                     QFontMetricsF(timeFont).elidedText(time, Qt::ElideMiddle, timeWidth + 1));

    // The waveform mark of a linked recording moves the name to the right by its side plus 6.
    double nameLeft = left;
    if (m_linked) {
        const double side = symbolSide(Theme::bodyMedium().pixelSize());
        Symbols::paint(painter, QRectF(left, top + (nameMetrics.height() - side) / 2, side, side),
                       QStringLiteral("waveform"), Theme::text().color());
        nameLeft += side + 6;
    }
    // Keeps 8 between name and time. In a very narrow row the difference can turn negative, so it
    // stops at 0.
    const double nameWidth = std::max(0.0, right - timeWidth - 8 - nameLeft);
    painter.setFont(Theme::bodyMedium());
    painter.setPen(Theme::text().color());
    // A file name keeps its extension; a title reads from its start.
    painter.drawText(QRectF(nameLeft, top, nameWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     nameMetrics.elidedText(m_title, m_linked ? Qt::ElideRight : Qt::ElideMiddle, nameWidth));
}

void AudioRow::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_linked) {
        fileMenu(m_url, m_onRemove, this)->popup(event->globalPos());
        return;
    }
    // The text links the recording; removing it is an edit of the text.
    auto *menu = new QMenu(this);
    // popup returns at once, so the menu cannot be a local variable. Without this attribute each
    // right click would leave another menu behind as a child of the row.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The URL is copied into the action, which runs after this handler has returned.
    menu->addAction(QStringLiteral("在文件管理器中显示"), menu,
                    [this, url = m_url] { PageMessageHost::reveal(this, {url}); });
    menu->popup(event->globalPos());
}

} // namespace vellora
