/*
 * Builds and paints the side panel beside the galaxy: an overview of a year with its ranked
 * keywords, or the page of one active word with its links and records. Data enters through set(),
 * which compares it with the last inputs, takes a picture of the current content if a fade is due,
 * rebuilds the widgets from scratch and lets that picture dissolve over them. Clicks leave through
 * the two callbacks given to the constructor; the panel does not change its own page but waits for
 * the next set(). Rows, chips and the glass paint through cached looks, so whatever can change a
 * picture has to be part of its key.
 */
#include "Universe/UniverseDetail.h"

#include "Support/FlowLayout.h"
#include "Support/AccentStore.h"
#include "Support/Appearance.h"
#include "Support/ContinuousCorners.h"
#include "Support/Easing.h"
#include "Support/Fade.h"
#include "Support/Fmt.h"
#include "Support/IconButton.h"
#include "Support/LookKeeper.h"
#include "Support/Painting/PaintCache.h"
#include "Support/SectionLabel.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"
#include "Support/ThemedLabel.h"
#include "Universe/UniverseStyle.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vellora {

using halvero::BallColor;
using halvero::KnowledgeDoc;
using halvero::KnowledgeGraph;
using Kind = KnowledgeDoc::Kind;

namespace {

// The 32 is the content column's left and right margin of 16 each, set in rebuild(); change them
// together.
constexpr int contentWidth = UniverseDetail::panelWidth - 32;

// What the theme's colours of a widget resolve by; part of every cached look.
QString lookKey(const QWidget *widget)
{
    return Appearance::isDark(widget) ? QStringLiteral("dark") : QStringLiteral("light");
}

// Replaces the alpha outright instead of scaling what the colour already had; the parameter is a
// copy, so the caller's colour is untouched.
QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(float(alpha));
    return colour;
}

// A soft shadow of a circle in one colour, then the circle.
void glowingDot(QPainter &painter, QPointF center, double radius, const QColor &shadow, double blur)
{
    QRadialGradient gradient(center, radius + blur);
    // The shadow keeps its full colour out to 60% of the radius, then fades to nothing at the
    // outer edge. With radius 9 and blur 5 the stop is 9 / 14 * 0.6 = 0.386, which is 5.4 points
    // from the centre of a 14 point glow.
    gradient.setColorAt(radius / (radius + blur) * 0.6, shadow);
    gradient.setColorAt(1, withAlpha(shadow, 0));
    // The painter is left without a pen, and NodeDot relies on that when it draws its circle right
    // after this call.
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(center, radius + blur, radius + blur);
}

// One row of the year's keyword list: rank, word and score bar.
class RankRow : public QAbstractButton {
public:
    RankRow(int rank, QString word, QColor colour, double bar, QWidget *parent)
        : QAbstractButton(parent), m_rank(rank), m_word(std::move(word)), m_colour(colour), m_bar(bar)
    {
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(24);
        // The word is painted by hand and never set as the button's text, so assistive tools need
        // it given here. It reads m_word because the parameter has already been moved from.
        setAccessibleName(m_word);
    }
    double bar() const { return m_bar; }
    QSize sizeHint() const override { return {contentWidth, 24}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Rank, word, colour and bar are fixed at construction, so the light or dark theme is the
        // part of the key that can vary.
        m_look.draw(painter, *this, lookKey(this), [this](QPainter &p) { paintLook(p); });
    }

private:
    void paintLook(QPainter &painter) const
    {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setFont(Theme::monospacedDigits(11));
        painter.setPen(Theme::text3().color(this));
        painter.drawText(QRectF(0, 0, 16, height()), Qt::AlignRight | Qt::AlignVCenter, QString::number(m_rank));
        painter.setFont(Theme::body());
        painter.setPen(Theme::text().color(this));
        // The word starts at 26, after the 16 wide rank column and a gap, and stops 72 before the
        // right edge: 64 for the bar and 8 between them. A bar wider than 72 would run under the
        // word.
        const double wordWidth = width() - 26 - 8 - 64;
        painter.drawText(QRectF(26, 0, wordWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(Theme::body()).elidedText(m_word, Qt::ElideRight, wordWidth));
        // Bars are aligned to the right edge and grow leftwards. At the minimum width of 4 from
        // barWidth() the capsule, 4 high with radius 2, becomes a round dot.
        const QRectF capsule(width() - m_bar, height() / 2.0 - 2, m_bar, 4);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_colour);
        painter.drawRoundedRect(capsule, 2, 2);
    }

    PaintCache m_look;
    int m_rank;
    QString m_word;
    QColor m_colour;
    double m_bar;
};

// The how-to note under the overview, on a faint accent tile.
class HintRow : public QWidget {
public:
    explicit HintRow(QWidget *parent) : QWidget(parent)
    {
        auto *row = new QHBoxLayout(this);
        // The icon is painted, not laid out, so the left margin of 36 keeps the text clear of it:
        // it sits at 12 and is 14 wide.
        row->setContentsMargins(12 + 16 + 8, 12, 12, 12);
        auto *text = new ThemedLabel(
            QStringLiteral("指向星图里的词，电流会沿着连线找到相关的词；绕着它转的小点是关联的日程、纪要和灵感"),
            Theme::caption(), Theme::text2(), this);
        text->setWordWrap(true);
        row->addWidget(text);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QColor tile = AccentStore::shared().color(0.12).color(this);
        const QColor ink = AccentStore::shared().color(1).color(this);
        // Both resolved colours form the key, alpha included, so a new accent gives a new picture
        // just as a theme change does. The lambda captures these locals by reference, so it must
        // run before draw() returns.
        m_look.draw(painter, *this, tile.name(QColor::HexArgb) + ink.name(QColor::HexArgb), [&](QPainter &p) {
            p.setRenderHint(QPainter::Antialiasing);
            p.fillPath(continuousRoundedRect(QRectF(rect()), 10), tile);
            Symbols::paint(p, QRectF(12, 12 + 1, 14, 14), QStringLiteral("cursorarrow.rays"), ink);
        });
    }

private:
    PaintCache m_look;
};

// The keyword's glowing colour dot.
class NodeDot : public QWidget {
public:
    // The fixed 30 by 30 leaves room for the glow, which reaches 9 + 5 = 14 from the centre at 15.
    // A larger radius or blur needs a larger widget, or the glow is cut off.
    NodeDot(BallColor colour, QWidget *parent) : QWidget(parent), m_colour(colour) { setFixedSize(30, 30); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // No colour here is resolved against the widget, so the look does not need lookKey().
        m_look.draw(painter, *this, QString(), [this](QPainter &p) { paintLook(p); });
    }

private:
    void paintLook(QPainter &painter) const
    {
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF centre(15, 15);
        glowingDot(painter, centre, 9, UniverseStyle::plain(m_colour, 0.6), 5);
        const QRectF circle(centre.x() - 9, centre.y() - 9, 18, 18);
        // The light spot lies up and to the left of the middle, at 6 + 5.4 = 11.4 on both axes.
        // The far rim is about 14 away from it, beyond the gradient's radius of 12, and so shows
        // the plain node colour.
        QRadialGradient gradient(circle.topLeft() + QPointF(0.3 * 18, 0.3 * 18), 12);
        gradient.setColorAt(0, UniverseStyle::plain(m_colour.mix(BallColor::white(), 0.25)));
        gradient.setColorAt(1, UniverseStyle::plain(m_colour));
        painter.setBrush(gradient);
        painter.drawEllipse(circle);
    }

    PaintCache m_look;
    BallColor m_colour;
};

// Dot and "纪要 3" per kind the keyword's records come from.
class KindCounts : public QWidget {
public:
    KindCounts(const QMap<Kind, int> &kinds, QWidget *parent) : QWidget(parent)
    {
        // Walking allKinds rather than the map fixes the order of the parts for all words. A kind
        // missing from the map reads as 0 and is skipped; with no kinds left the row keeps its
        // height and stays blank.
        for (Kind kind : KnowledgeDoc::allKinds)
            if (kinds.value(kind) > 0)
                m_parts.append({kind, KnowledgeDoc::kindTitle(kind) + u' ' + QString::number(kinds.value(kind))});
        setFixedHeight(18);
    }
    QStringList texts() const
    {
        QStringList texts;
        for (const auto &part : m_parts)
            texts.append(part.second);
        return texts;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        m_look.draw(painter, *this, lookKey(this), [this](QPainter &p) { paintLook(p); });
    }

private:
    void paintLook(QPainter &painter) const
    {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setFont(Theme::caption());
        const QFontMetricsF metrics(Theme::caption());
        double x = 0;
        for (const auto &[kind, text] : m_parts) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(UniverseStyle::plain(UniverseStyle::kindColor(kind)));
            painter.drawEllipse(QRectF(x, height() / 2.0 - 3, 6, 6));
            painter.setPen(Theme::text2().color(this));
            painter.drawText(QRectF(x + 10, 0, metrics.horizontalAdvance(text) + 1, height()), Qt::AlignVCenter, text);
            // The next part starts after the dot column of 10, the text and a gap of 10: a text 30
            // wide at x = 0 puts the next dot at 50. Parts do not wrap, so those past the widget's
            // width are cut off.
            x += 10 + metrics.horizontalAdvance(text) + 10;
        }
    }

    PaintCache m_look;
    QList<std::pair<Kind, QString>> m_parts;
};

// A linked word as a small capsule.
class LinkChip : public QAbstractButton {
public:
    LinkChip(QString word, QColor colour, QWidget *parent)
        : QAbstractButton(parent), m_word(std::move(word)), m_colour(colour)
    {
        setText(m_word);
        setCursor(Qt::PointingHandCursor);
        // The size is taken once from the word, so m_word has to be set before this line.
        setFixedSize(sizeHint());
    }
    QSize sizeHint() const override
    {
        // Padding 9, dot 6, gap 5, the word, padding 9. A word measuring 24.3 gives 53.3, rounded
        // up to 54 so the text is not squeezed; paintLook() uses the same sums, with text from 20
        // and 29 taken off the width.
        const double width = 9 + 6 + 5 + QFontMetricsF(Theme::font(12)).horizontalAdvance(m_word) + 9;
        return {int(std::ceil(width)), 24};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        m_look.draw(painter, *this, lookKey(this), [this](QPainter &p) { paintLook(p); });
    }

private:
    void paintLook(QPainter &painter) const
    {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::raised().color(this));
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
        painter.setBrush(m_colour);
        painter.drawEllipse(QRectF(9, 9, 6, 6));
        painter.setFont(Theme::font(12));
        painter.setPen(Theme::text().color(this));
        painter.drawText(QRectF(20, 0, width() - 29, height()), Qt::AlignVCenter, m_word);
    }

    PaintCache m_look;
    QString m_word;
    QColor m_colour;
};

// The panel's content from before a change, fading out over the new one.
// Painted with an opacity rather than through a graphics effect: the
// galaxy redraws beneath it every frame.
class Afterimage : public QWidget {
public:
    Afterimage(QPixmap picture, QWidget *parent) : QWidget(parent), m_picture(std::move(picture))
    {
        // The picture lies over the new content while it fades, and clicks must reach the buttons
        // beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The pixmap holds device pixels: 600 by 1000 at ratio 2 covers 300 by 500 here. The
        // position is provisional, since dissolve() moves the widget over the viewport.
        setGeometry(QRect(QPoint(0, 0), m_picture.deviceIndependentSize().toSize()));
    }
    const QPixmap &picture() const { return m_picture; }
    double opacity() const { return m_opacity; }
    void setOpacity(double opacity)
    {
        m_opacity = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setOpacity(m_opacity);
        painter.drawPixmap(QPointF(0, 0), m_picture);
    }

private:
    QPixmap m_picture;
    // Read back by currentLook(), so a change during a fade can continue from the strength then on
    // screen.
    double m_opacity = 1;
};

} // namespace

// The meta line is made from m_doc, because the parameter has been moved from by then; m_doc must
// therefore be declared before m_meta in the class.
DocRow::DocRow(KnowledgeDoc doc, std::function<void()> action, QWidget *parent)
    : QAbstractButton(parent), m_doc(std::move(doc)), m_meta(meta(m_doc))
{
    setText(m_doc.title);
    setToolTip(QStringLiteral("打开") + KnowledgeDoc::kindTitle(m_doc.kind));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(sizeHint().height());
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

// Builds the second line of a row: kind and date for a single record, or kind, count and latest
// date for a repeated one. Four occurrences on 5 March end in "共 4 次 · 最近 3月5日", while one ends in
// just "3月5日".
QString DocRow::meta(const KnowledgeDoc &doc)
{
    const halvero::Calendar &calendar = Fmt::cal();
    // An invalid date keeps these values and reads as 1月1日.
    int month = 1;
    int day = 1;
    if (doc.date.isValid()) {
        month = calendar.component(halvero::Calendar::Unit::Month, doc.date);
        day = calendar.component(halvero::Calendar::Unit::Day, doc.date);
    }
    const QString date = QStringLiteral("%1月%2日").arg(month).arg(day);
    const QString title = KnowledgeDoc::kindTitle(doc.kind);
    if (doc.occurrences < 2)
        return title + QStringLiteral(" · ") + date;
    return title + QStringLiteral(" · 共 ") + QString::number(doc.occurrences) + QStringLiteral(" 次 · 最近 ") + date;
}

// The height is that of the two text lines with 1 between them, but at least the 24 of the icon
// tile, plus 10 of padding. Lines of 17 and 14 give 32 + 10 = 42. paintLook() centres the same
// block, so the gap of 1 has to match there.
QSize DocRow::sizeHint() const
{
    const double lines = QFontMetricsF(Theme::body()).height() + 1 + QFontMetricsF(Theme::meta()).height();
    return {contentWidth, int(std::ceil(std::max(24.0, lines) + 10))};
}

void DocRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Hovering changes the background, the arrow and where the text is cut, so it belongs in the
    // key; without it the resting picture could be reused under the pointer.
    m_look.draw(painter, *this, lookKey(this) + (m_hover ? QStringLiteral("|hover") : QString()),
                [this](QPainter &p) { paintLook(p); });
}

void DocRow::paintLook(QPainter &painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_hover)
        painter.fillPath(continuousRoundedRect(QRectF(rect()), 8), Theme::cardHover().color(this));
    const QRectF tile(6, (height() - 24) / 2.0, 24, 24);
    painter.fillPath(continuousRoundedRect(tile, 6), UniverseStyle::plain(UniverseStyle::kindColor(m_doc.kind), 0.16));
    Symbols::paint(painter, tile.adjusted(6, 6, -6, -6), UniverseStyle::symbol(m_doc.kind),
                   UniverseStyle::ink(m_doc.kind).color(this));
    const double left = tile.right() + 10;
    // On hover the text gives up another 20 on the right for the arrow, which starts 17 from the
    // edge, so a long title is elided earlier than at rest.
    const double right = width() - 6 - (m_hover ? 10 + 10 : 0);
    const QFontMetricsF body(Theme::body());
    const QFontMetricsF metaMetrics(Theme::meta());
    const double top = (height() - body.height() - 1 - metaMetrics.height()) / 2;
    painter.setFont(Theme::body());
    painter.setPen(Theme::text().color(this));
    painter.drawText(QRectF(left, top, right - left, body.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     body.elidedText(m_doc.title, Qt::ElideRight, right - left));
    painter.setFont(Theme::meta());
    painter.setPen(Theme::text3().color(this));
    painter.drawText(QRectF(left, top + body.height() + 1, right - left, metaMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, metaMetrics.elidedText(m_meta, Qt::ElideRight, right - left));
    if (m_hover)
        Symbols::paint(painter, QRectF(width() - 6 - 11, height() / 2.0 - 5.5, 11, 11),
                       QStringLiteral("arrow.up.right"), Theme::text3().color(this));
}

void DocRow::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    // The flag has to change before update(), as the next paint picks its look by it.
    m_hover = true;
    update();
}

void DocRow::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_hover = false;
    update();
}

UniverseDetail::UniverseDetail(std::function<void(std::optional<QString>)> onPin,
                               std::function<void(const KnowledgeDoc &)> onOpen, QWidget *parent)
    : QWidget(parent), m_onPin(std::move(onPin)), m_onOpen(std::move(onOpen)), m_scroll(new QScrollArea(this))
{
    setFixedWidth(panelWidth);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Both bars are hidden, yet content taller than the panel still scrolls with the wheel.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the content take the viewport's width, which the wrapping labels and chips are laid out
    // in.
    m_scroll->setWidgetResizable(true);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_scroll);
    // Builds the page from the default inputs, so the content exists before the first set().
    rebuild();
}

// Adds up occurrences rather than records: three records seen 1, 3 and 2 times count as 6. An
// empty graph gives 0.
int UniverseDetail::material(const KnowledgeGraph &graph)
{
    int total = 0;
    for (const KnowledgeDoc &doc : graph.docs)
        total += doc.occurrences;
    return total;
}

// Returns indexes into graph.nodes, best score first and ten at most. Equal scores keep the
// graph's order, so rows do not swap between rebuilds: scores 2, 5, 5 give 1, 2, 0.
QList<int> UniverseDetail::ranking(const KnowledgeGraph &graph)
{
    QList<int> order;
    for (int i = 0; i < graph.nodes.size(); ++i)
        order.append(i);
    std::stable_sort(order.begin(), order.end(),
                     [&graph](int l, int r) { return graph.nodes[l].score > graph.nodes[r].score; });
    return order.mid(0, 10);
}

// Scales a score to the available width against the best one: 3 of 12 in an area of 64 gives 16.
// Tiny scores still get 4 so that a bar stays visible, and a best score of 0 divides by 1 instead.
double UniverseDetail::barWidth(double score, double maxScore, double area)
{
    return std::max(4.0, area * score / (maxScore > 0 ? maxScore : 1.0));
}

// The position is fixed at 1 and only the total varies: five matches read "搜索结果 1/5", none or one
// leave the count out.
QString UniverseDetail::searchText(int matchCount)
{
    if (matchCount < 2)
        return QStringLiteral("搜索结果");
    return QStringLiteral("搜索结果 1/") + QString::number(matchCount);
}

// Empty while a word's page is shown, since rebuild() clears the label and only the overview makes
// a new one.
QString UniverseDetail::summary() const
{
    return m_summary ? m_summary->text() : QString();
}

// Takes new inputs and returns at once if nothing changed, which keeps the scroll position and the
// widgets. Any other change rebuilds the page, but it fades only when the active word changed or
// the same year got a different graph; a new match count, for example, appears without a fade.
void UniverseDetail::set(const Inputs &inputs)
{
    if (m_built && inputs == m_inputs)
        return;
    const bool refocus = m_built && inputs.active != m_inputs.active && animates(this);
    const bool republished = m_built && inputs.year == m_inputs.year && !(inputs.graph == m_inputs.graph)
        && animates(this);
    // The picture must be taken before the inputs are replaced and the old widgets leave the
    // scroll area. Without a fade the rendering is spared.
    const QPixmap before = refocus || republished ? currentLook() : QPixmap();
    m_inputs = inputs;
    rebuild();
    if (refocus || republished)
        dissolve(before, republished ? publishMilliseconds : changeMilliseconds);
}

// Renders the visible part of the content into a transparent pixmap at the screen's resolution,
// with a fade still underway blended on top. Its origin is the viewport's corner, where dissolve()
// puts it back.
QPixmap UniverseDetail::currentLook() const
{
    // Only what the content draws: the glass stays where it is.
    QWidget *viewport = m_scroll->viewport();
    const double ratio = std::max(1.0, devicePixelRatioF());
    QPixmap look(viewport->size() * ratio);
    // Set before anything paints, so that drawing uses logical coordinates and Afterimage can work
    // out its size.
    look.setDevicePixelRatio(ratio);
    look.fill(Qt::transparent);
    // Drawing the children alone leaves out the viewport's own background, so empty areas stay
    // transparent and do not darken the glass during the fade.
    viewport->render(&look, QPoint(), QRegion(), QWidget::DrawChildren);
    if (auto *previous = static_cast<Afterimage *>(m_afterimage.data())) {
        // A change midway starts from what is on screen, both pictures.
        QPainter painter(&look);
        painter.setOpacity(previous->opacity());
        painter.drawPixmap(QPointF(0, 0), previous->picture());
    }
    return look;
}

// Lays the picture over the new content and fades it from 1 to 0, after which it deletes itself.
// Nothing here resets m_afterimage at that point, so it has to be a pointer that clears itself.
void UniverseDetail::dissolve(const QPixmap &before, int milliseconds)
{
    // An earlier fade ends here, and its animation goes with it as a child. currentLook() has
    // already blended that picture into the new one, so this must not happen before the capture.
    delete m_afterimage.data();
    auto *picture = new Afterimage(before, this);
    // Viewport coordinates are turned into the panel's, so the old text lies exactly where it was.
    picture->move(m_scroll->mapTo(this, m_scroll->viewport()->pos()));
    picture->show();
    picture->raise();
    m_afterimage = picture;
    auto *fade = new QVariantAnimation(picture);
    fade->setDuration(milliseconds);
    fade->setEasingCurve(bubbleEasing());
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    connect(fade, &QVariantAnimation::valueChanged, picture,
            [picture](const QVariant &value) { picture->setOpacity(value.toDouble()); });
    connect(fade, &QVariantAnimation::finished, picture, &QObject::deleteLater);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

// Throws away the whole page and makes a new one from m_inputs. The pointers and lists are cleared
// first because they refer to widgets of the old page, which is about to be deleted.
void UniverseDetail::rebuild()
{
    m_built = true;
    m_summary = nullptr;
    m_rankRows.clear();
    m_linkChips.clear();
    m_docRows.clear();
    m_unpin = nullptr;
    m_searchLabel = nullptr;
    // A click inside the old content may be what rebuilds it: let the
    // clicked button finish before it goes.
    if (QWidget *old = m_scroll->takeWidget())
        old->deleteLater();
    // Made inside the panel so the labels pick up its dark look.
    auto *content = new QWidget(m_scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(18);
    const std::optional<int> active = m_inputs.active;
    // An index that does not fit the graph, such as 12 with ten nodes, falls back to the overview;
    // buildNode() relies on this check.
    m_showsNode = active && *active >= 0 && *active < m_inputs.graph.nodes.size();
    if (m_showsNode)
        buildNode(column, *active);
    else
        buildOverview(column);
    // Takes up the spare height, so a short page stays at the top instead of spreading out.
    column->addStretch(1);
    // This call turns the content's background filling on, so switching it off has to come after
    // it.
    m_scroll->setWidget(content);
    // The scroll area fills what it holds with the window colour; the glass
    // must show through.
    content->setAutoFillBackground(false);
    // The galaxy beneath repaints the panel with every frame.
    LookKeeper::keepLabels(content);
    // m_unpin is null except on the page of a pinned word.
    LookKeeper::keep(m_unpin, LookKeeper::iconButtonKey);
    m_content = content;
}

// Fills the column for the whole year. The widgets start out as children of the scroll area and
// move to the content once their layout joins the column; a layout left out would keep its widgets
// alive after the next rebuild.
void UniverseDetail::buildOverview(QVBoxLayout *column)
{
    const KnowledgeGraph &graph = m_inputs.graph;
    auto *titleBlock = new QVBoxLayout;
    titleBlock->setSpacing(4);
    titleBlock->addWidget(new ThemedLabel(QString::number(m_inputs.year) + QStringLiteral(" 年度"), Theme::title(),
                                          Theme::text(), m_scroll));
    // Nodes and edges are counted over the whole graph, not just the ten words listed below.
    m_summary = new ThemedLabel(QString::number(material(graph)) + QStringLiteral(" 份素材，长出 ")
                                    + QString::number(graph.nodes.size()) + QStringLiteral(" 个关键词、")
                                    + QString::number(graph.edges.size()) + QStringLiteral(" 条连线"),
                                Theme::caption(), Theme::text3(), m_scroll);
    m_summary->setWordWrap(true);
    titleBlock->addWidget(m_summary);
    column->addLayout(titleBlock);

    const QList<int> top = ranking(graph);
    if (!top.isEmpty()) {
        auto *list = new QVBoxLayout;
        list->setSpacing(8);
        list->addWidget(new SectionLabel(QStringLiteral("年度关键词"), m_scroll));
        // The first ranked word has the highest score, so its bar is the longest and the others
        // are measured against it. Reading it is allowed only because the list is not empty.
        const double maxScore = graph.nodes[top.first()].score;
        for (int rank = 0; rank < top.size(); ++rank) {
            const KnowledgeGraph::Node &node = graph.nodes[top[rank]];
            auto *row = new RankRow(rank + 1, node.word, UniverseStyle::plain(UniverseStyle::nodeColor(node)),
                                    barWidth(node.score, maxScore), m_scroll);
            // The key is captured as a copy: node refers into m_inputs, which the next set()
            // replaces.
            connect(row, &QAbstractButton::clicked, this, [this, key = node.key] { m_onPin(key); });
            m_rankRows.append(row);
            list->addWidget(row);
        }
        column->addLayout(list);
    }
    column->addWidget(new HintRow(m_scroll));
}

// Fills the column for one word: header, linked words if it has any, then its records. The index
// must be valid for m_inputs.graph.
void UniverseDetail::buildNode(QVBoxLayout *column, int active)
{
    const KnowledgeGraph &graph = m_inputs.graph;
    const KnowledgeGraph::Node &node = graph.nodes[active];
    auto *header = new QVBoxLayout;
    header->setSpacing(8);
    auto *title = new QHBoxLayout;
    // The dot's widget has 6 of empty space around its circle of 18, so a spacing of 4 looks like
    // 10.
    title->setSpacing(10 - 6);
    title->addWidget(new NodeDot(UniverseStyle::nodeColor(node), m_scroll));
    auto *word = new ThemedLabel(node.word, Theme::font(20, QFont::DemiBold), Theme::text(), m_scroll);
    // The stretch gives the word the free width and pushes the pin button or search label to the
    // right edge.
    title->addWidget(word, 1);
    // Pinning takes precedence: a word both pinned and found by a search shows the unpin button
    // without the match count.
    if (m_inputs.pinned) {
        auto *unpin = new IconButton(QStringLiteral("pin.slash"), QStringLiteral("取消固定"), Theme::text2(), 28,
                                     m_scroll);
        // No key means no pinned word. The callback may lead to a rebuild while this button is
        // still handling its click, which is why rebuild() defers the deletion.
        connect(unpin, &QAbstractButton::clicked, this, [this] { m_onPin(std::nullopt); });
        m_unpin = unpin;
        title->addWidget(unpin);
    } else if (m_inputs.searching) {
        m_searchLabel = new ThemedLabel(searchText(m_inputs.matchCount), Theme::meta(), Theme::text3(), m_scroll);
        title->addWidget(m_searchLabel);
    }
    header->addLayout(title);
    header->addWidget(new KindCounts(node.kinds, m_scroll));
    column->addLayout(header);

    const QList<int> neighbours = graph.neighbors(active);
    if (!neighbours.isEmpty()) {
        auto *links = new QVBoxLayout;
        links->setSpacing(8);
        links->addWidget(new SectionLabel(QStringLiteral("相连的词"), m_scroll));
        auto *chips = new QWidget(m_scroll);
        auto *flow = new FlowLayout(6, chips);
        flow->setContentsMargins(0, 0, 0, 0);
        for (int index : neighbours) {
            const KnowledgeGraph::Node &linked = graph.nodes[index];
            auto *chip = new LinkChip(linked.word, UniverseStyle::plain(UniverseStyle::nodeColor(linked)), chips);
            connect(chip, &QAbstractButton::clicked, this, [this, key = linked.key] { m_onPin(key); });
            m_linkChips.append(chip);
            flow->addWidget(chip);
        }
        links->addWidget(chips);
        column->addLayout(links);
    }

    // Unlike the links, this section also appears when empty, with a 0 in its heading. The number
    // counts records, whereas material() counts their occurrences.
    const QList<KnowledgeDoc> docs = graph.documents(active);
    auto *records = new QVBoxLayout;
    records->setSpacing(4);
    records->addWidget(new SectionLabel(QStringLiteral("关联的事件 ") + QString::number(docs.size()), m_scroll));
    for (const KnowledgeDoc &doc : docs) {
        auto *row = new DocRow(
            doc, [this, doc] { m_onOpen(doc); }, m_scroll);
        m_docRows.append(row);
        records->addWidget(row);
    }
    column->addLayout(records);
}

void UniverseDetail::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The galaxy beneath repaints the glass every frame; its shape only
    // changes with the panel's size.
    m_glass.draw(painter, *this, QString(), [this](QPainter &p) {
        p.setRenderHint(QPainter::Antialiasing);
        const QPainterPath shape = continuousRoundedRect(QRectF(rect()), 14);
        // Qt cannot blur what lies behind a widget: a flat dark veil stands
        // in for the frosted glass.
        p.fillPath(shape, QColor(0, 0, 0, int(0.28 * 255)));
        // The two veils have alphas of 71 and 140 out of 255 and together cover about two thirds
        // of what shines through.
        p.fillPath(shape, QColor(0x1C, 0x1C, 0x1E, int(0.55 * 255)));
        p.setPen(QPen(QColor(255, 255, 255, int(0.10 * 255)), 1));
        p.setBrush(Qt::NoBrush);
        // Moving the outline in by half its width of 1 keeps the stroke inside the widget; the
        // radius shrinks by the same half, from 14 to 13.5, so the corners stay parallel to the
        // fill.
        p.drawPath(continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 13.5));
    });
}

} // namespace vellora
