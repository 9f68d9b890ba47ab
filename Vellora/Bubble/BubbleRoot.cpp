/*
 * Hosts the assistant's current bubble: it turns the model's content into a card widget and paints
 * the outline, tail and shadow around it. rebuild() swaps cards when the bubble's token changes. A
 * replaced card lives on as a picture under the new one, while a cleared card stays as a fading
 * widget. measure() gives the size the bubble needs, reportSize() passes it to the owner's
 * callback, and the owner places the bubble within the window through setBubbleOrigin(). When one
 * card replaces another, the new one stays transparent until paintEvent() finds that the window
 * can hold it.
 */
#include "Bubble/BubbleRoot.h"

#include "Bubble/AgendaView.h"
#include "Bubble/BubbleShape.h"
#include "Bubble/CreatedView.h"
#include "Bubble/ListeningView.h"
#include "Bubble/MessageView.h"
#include "Bubble/PressStyle.h"
#include "Bubble/ReminderView.h"
#include "Bubble/ThinkingView.h"
#include "Services/VoiceInput.h"
#include "Support/Appearance.h"
#include "Support/Painting/Blur.h"
#include "Support/Theme.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>

#include <cmath>

namespace vellora {

BubbleRoot::BubbleRoot(AssistantModel *model, VoiceInput *voice, std::function<void(QSize)> onSize, QWidget *parent)
    : QWidget(parent), m_model(model), m_voice(voice), m_onSize(std::move(onSize))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_Hover);
    m_tailY = model ? model->bubbleTailY() : 40;

    m_tailAnimation.setDuration(200);
    m_tailAnimation.setEasingCurve(bubbleEasing());
    connect(&m_tailAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_tailY = value.toDouble();
        update();
    });
    m_cardAnimation.setDuration(300);
    m_cardAnimation.setEasingCurve(bubbleEasing());
    m_cardAnimation.setStartValue(0.0);
    m_cardAnimation.setEndValue(1.0);
    // One clock drives the whole change: the new card rises 6 pixels and fades in while the old
    // picture fades out. At t = 0.25 the rise left is 4.5 and the picture's opacity 0.75.
    connect(&m_cardAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const double t = value.toDouble();
        m_cardRise = 6 * (1 - t);
        if (m_card)
            if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_card->graphicsEffect()))
                effect->setOpacity(t);
        placeCard();
        if (!m_leavingPicture.isNull()) {
            m_leavingOpacity = 1 - t;
            update();
        }
    });
    m_leaveAnimation.setDuration(300);
    m_leaveAnimation.setEasingCurve(bubbleEasing());
    m_leaveAnimation.setStartValue(1.0);
    m_leaveAnimation.setEndValue(0.0);
    connect(&m_leaveAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        if (m_leaving)
            if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_leaving->graphicsEffect()))
                effect->setOpacity(value.toDouble());
    });
    // Runs only when the fade reaches its end; stop() does not emit finished, so rebuild() removes
    // the widget itself when it cuts the fade short. With the widget gone, measure() falls back to
    // the placeholder height.
    connect(&m_leaveAnimation, &QVariantAnimation::finished, this, [this] {
        if (!m_leaving)
            return;
        m_leaving->deleteLater();
        m_leaving = nullptr;
        updateGeometry();
        reportSize();
        update();
    });
    connect(&m_cardAnimation, &QVariantAnimation::finished, this, [this] {
        // A finished fade leaves no effect behind: text fields under an
        // opacity effect draw without their cursor.
        if (m_card)
            m_card->setGraphicsEffect(nullptr);
        if (!m_leavingPicture.isNull()) {
            m_leavingPicture = QPixmap();
            update();
            // The window may give back the room the old picture needed.
            m_reported = QSize();
            reportSize();
        }
    });

    if (model) {
        // After the current turn, so that the content and its new token are
        // both in place.
        connect(model, &AssistantModel::bubbleChanged, this, &BubbleRoot::rebuild, Qt::QueuedConnection);
        // The card shifts by the tail's width when the tail changes sides, so it must be placed
        // again as well as repainted.
        connect(model, &AssistantModel::bubbleOnRightChanged, this, [this] {
            placeCard();
            update();
        });
        connect(model, &AssistantModel::bubbleTailYChanged, this, [this] {
            m_tailAnimation.stop();
            if (Motion::reduced() || !isVisible()) {
                m_tailY = m_model->bubbleTailY();
                update();
                return;
            }
            // Starts from where the tail is now, so a new target in the middle of a move causes no
            // jump.
            m_tailAnimation.setStartValue(m_tailY);
            m_tailAnimation.setEndValue(m_model->bubbleTailY());
            m_tailAnimation.start();
        });
    }
    connect(&Appearance::shared(), &Appearance::changed, this, [this] {
        // The key does not include the appearance, so it is cleared to have the shadow made again.
        m_shadowKey.clear();
        update();
    });
    // Picks up a bubble the model already had before the signals were connected.
    rebuild();
}

QWidget *BubbleRoot::makeCard(const BubbleContent &content)
{
    AssistantModel *model = m_model;
    return std::visit(
        [&](const auto &value) -> QWidget * {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, BubbleContent::Listening>) {
                auto *card = new ListeningView(m_voice, value.prompt, value.actions, this);
                card->onStop = [model] {
                    if (model && model->onStopListening)
                        model->onStopListening();
                };
                card->onBegin = [model] {
                    if (model && model->onStartTyping)
                        model->onStartTyping();
                };
                card->onSubmit = [model](const QString &text) {
                    if (model && model->onSubmitText)
                        model->onSubmitText(text);
                };
                return card;
            } else if constexpr (std::is_same_v<T, BubbleContent::Thinking>) {
                return new ThinkingView(value.text, this);
            } else if constexpr (std::is_same_v<T, MessageBubble>) {
                return new MessageView(value, [model](const QString &text) {
                    if (model && model->onSubmitText)
                        model->onSubmitText(text);
                }, this);
            } else if constexpr (std::is_same_v<T, CreatedBubble>) {
                return new CreatedView(value, this);
            } else if constexpr (std::is_same_v<T, AgendaBubble>) {
                return new AgendaView(value, this);
            } else {
                // Copied into the callbacks, so that a press still refers to this reminder after
                // the content it came from is gone.
                const MeetingReminder reminder = value;
                return new ReminderView(
                    reminder,
                    [model, reminder] {
                        if (model && model->onDismissReminder)
                            model->onDismissReminder(reminder);
                    },
                    [model, reminder](int minutes) {
                        if (model && model->onSnoozeReminder)
                            model->onSnoozeReminder(reminder, minutes);
                    },
                    [model, reminder] {
                        if (model && model->onJoinReminder)
                            model->onJoinReminder(reminder);
                    },
                    {}, this);
            }
        },
        content.value);
}

void BubbleRoot::rebuild()
{
    // Does nothing if the token is that of the card on show. From card A to B, A is turned into a
    // picture and B is created transparent; from A to no bubble, A itself becomes m_leaving; a new
    // bubble during that fade removes A at once, without a picture.
    const bool has = m_model && m_model->bubble();
    const QUuid token = has ? m_model->bubbleToken() : QUuid();
    if (m_card && has && token == m_cardToken)
        return;
    if (!m_card && !has)
        return;
    // A card replaced by another fades out as the picture it last showed,
    // over which the new one fades in; a card whose bubble was cleared fades
    // out where it stands, keeping the outline's size while the window fades
    // too.
    if (m_leaving) {
        m_leaveAnimation.stop();
        m_leaving->deleteLater();
        m_leaving = nullptr;
    }
    // Brings the card to full opacity and removes its effect and any older picture, so that the
    // picture taken below shows it complete.
    finishChange();
    if (m_card) {
        if (!has && !Motion::reduced()) {
            m_leaving = m_card;
            auto *effect = new QGraphicsOpacityEffect(m_card);
            m_card->setGraphicsEffect(effect);
            m_leaveAnimation.start();
        } else {
            if (has && !Motion::reduced() && isVisible())
                takeLeavingPicture();
            // deleteLater() acts only once control is back in the event loop; until then the old
            // card would show beside the new one.
            m_card->hide();
            m_card->deleteLater();
        }
        m_card = nullptr;
    }
    m_cardToken = token;
    if (has) {
        m_card = makeCard(*m_model->bubble());
        m_card->setFixedWidth(cardWidth);
        if (!Motion::reduced()) {
            auto *effect = new QGraphicsOpacityEffect(m_card);
            effect->setOpacity(0);
            m_card->setGraphicsEffect(effect);
            m_cardRise = 6;
            // A replacing card waits until its window has room for it: the
            // window system resizes later than asked, and until then the old
            // picture is all there is to see.
            if (m_leavingPicture.isNull())
                m_cardAnimation.start();
            else
                m_changeWaiting = true;
        } else {
            m_cardRise = 0;
        }
        // Placed before it is shown, so that it does not appear for a moment at a default
        // position.
        placeCard();
        m_card->show();
    }
    updateGeometry();
    reportSize();
    update();
}

void BubbleRoot::takeLeavingPicture()
{
    // Typed text belongs to the card that is going; it is not carried into
    // its last picture.
    for (QLineEdit *field : m_card->findChildren<QLineEdit *>())
        field->clear();
    const QRect area = QRect(m_origin, measure()).intersected(rect());
    if (area.isEmpty())
        return;
    // The grab includes the outline and shadow, which paintEvent() draws around the card. The
    // place is kept in global coordinates, so the picture stays still on the screen while the
    // window moves or grows under it.
    m_leavingPicture = grab(area);
    m_leavingAt = mapToGlobal(area.topLeft());
    m_leavingOpacity = 1;
}

void BubbleRoot::startChange()
{
    // Several paints may each queue this call before the first one runs; the flag lets only one of
    // them start the fade.
    if (!m_changeWaiting)
        return;
    m_changeWaiting = false;
    m_cardAnimation.start();
}

void BubbleRoot::finishChange()
{
    // A waiting change is started first, so that it can be run to its end like any other. Jumping
    // to the last moment emits the final value and finished, and those handlers set the card in
    // place and drop the old picture.
    startChange();
    if (m_cardAnimation.state() == QAbstractAnimation::Running)
        m_cardAnimation.setCurrentTime(m_cardAnimation.duration());
    m_cardAnimation.stop();
    if (m_card)
        m_card->setGraphicsEffect(nullptr);
}

QRect BubbleRoot::leavingArea() const
{
    // In global coordinates and device-independent pixels; empty when no old picture is on show.
    if (m_leavingPicture.isNull())
        return {};
    return QRect(m_leavingAt, m_leavingPicture.deviceIndependentSize().toSize());
}

void BubbleRoot::setBubbleOrigin(QPoint origin)
{
    if (origin == m_origin)
        return;
    m_origin = origin;
    placeCard();
    update();
}

void BubbleRoot::settle()
{
    // Takes all three animations to their end state at once, through the same handlers as when
    // they run out by themselves.
    finishChange();
    if (m_leaveAnimation.state() == QAbstractAnimation::Running)
        m_leaveAnimation.setCurrentTime(m_leaveAnimation.duration());
    if (m_tailAnimation.state() == QAbstractAnimation::Running)
        m_tailAnimation.setCurrentTime(m_tailAnimation.duration());
}

QSize BubbleRoot::measure() const
{
    int height = placeholderHeight;
    // Prefers the current card, then the one fading out, so the outline keeps its size during that
    // fade. The margins on all sides hold the shadow. The window's own size plays no part, so the
    // result can be used to ask for a new one.
    if (QWidget *card = m_card ? m_card : m_leaving.data())
        height = card->hasHeightForWidth() ? card->heightForWidth(cardWidth) : card->sizeHint().height();
    return QSize(cardWidth + tail + 2 * margin, height + 2 * margin);
}

void BubbleRoot::placeCard()
{
    if (!m_card)
        return;
    // The tail is on the left when the bubble is on the right, so the card moves over by the
    // tail's width. The rise shifts only the card; the outline stays where it is.
    const bool onRight = m_model && m_model->bubbleOnRight();
    const QSize size = measure();
    m_card->setGeometry(m_origin.x() + margin + (onRight ? tail : 0), m_origin.y() + margin + int(std::round(m_cardRise)),
                        cardWidth, size.height() - 2 * margin);
}

void BubbleRoot::reportSize()
{
    const QSize size = measure();
    if (size == m_reported)
        return;
    // Stored before the callback, so that a report of the same size made from within it ends at
    // the check above.
    m_reported = size;
    if (m_onSize)
        m_onSize(size);
}

bool BubbleRoot::event(QEvent *event)
{
    // A card's content changed size (a transcript grew, a chip appeared).
    if (event->type() == QEvent::LayoutRequest) {
        // No layout manages the card, so its new height has to be applied here.
        placeCard();
        reportSize();
        update();
    }
    return QWidget::event(event);
}

void BubbleRoot::resizeEvent(QResizeEvent *event)
{
    placeCard();
    QWidget::resizeEvent(event);
}

void BubbleRoot::enterEvent(QEnterEvent *event)
{
    if (m_model)
        m_model->setBubbleHovering(true);
    QWidget::enterEvent(event);
}

void BubbleRoot::leaveEvent(QEvent *event)
{
    if (m_model)
        m_model->setBubbleHovering(false);
    QWidget::leaveEvent(event);
}

const QImage &BubbleRoot::shadow(const QSize &size)
{
    const bool onRight = m_model && m_model->bubbleOnRight();
    // The tail is rounded to one decimal, so smaller movements reuse the image. The origin is left
    // out because the shadow is drawn as if the bubble were at (0, 0) and moved into place when
    // painted.
    const QString key = QStringLiteral("%1x%2 %3 %4").arg(size.width()).arg(size.height()).arg(onRight).arg(m_tailY, 0, 'f', 1);
    if (key == m_shadowKey)
        return m_shadow;
    m_shadowKey = key;
    const qreal ratio = devicePixelRatioF();
    const BubbleShape shape{onRight, m_tailY, radius};
    const QRectF outline(margin, margin, cardWidth + tail, size.height() - 2 * margin);

    // Two layers: a wide soft one 6 points down and a tight one 1 point down.
    const QPainterPath path = shape.path(outline);
    m_shadow = shadowOf(path, size, ratio, 0.10, 12, QPointF(0, 6));
    QPainter painter(&m_shadow);
    painter.drawImage(QPointF(0, 0), shadowOf(path, size, ratio, 0.06, 1, QPointF(0, 1)));
    return m_shadow;
}

QPainterPath BubbleRoot::outline() const
{
    const bool onRight = m_model && m_model->bubbleOnRight();
    // The same body as in shadow(), moved by the origin; the two must agree or the shadow slips
    // from under the outline.
    const QRectF body(m_origin.x() + margin, m_origin.y() + margin, cardWidth + tail, measure().height() - 2 * margin);
    return BubbleShape{onRight, m_tailY, radius}.path(body);
}

void BubbleRoot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSize size = measure();
    // Until the window has grown to hold the new bubble, the old picture
    // alone is drawn, which is just what was there before.
    const bool inPlace = rect().contains(QRect(m_origin, size));
    if (m_changeWaiting && inPlace)
        QMetaObject::invokeMethod(this, &BubbleRoot::startChange, Qt::QueuedConnection);
    if (inPlace || m_leavingPicture.isNull()) {
        painter.drawImage(QPointF(m_origin), shadow(size));
        const QPainterPath path = outline();
        painter.fillPath(path, Theme::surface().color());
        painter.setPen(QPen(Theme::hairline().color(), 1));
        painter.drawPath(path);
    }
    if (!m_leavingPicture.isNull()) {
        painter.setOpacity(m_leavingOpacity);
        // Drawn over the outline but under the new card, since child widgets are painted after
        // their parent.
        painter.drawPixmap(mapFromGlobal(m_leavingAt), m_leavingPicture);
    }
}

} // namespace vellora
