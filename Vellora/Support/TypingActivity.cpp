/*
 * Turns key and input-method events into a typing flag that drops after a quiet spell, and draws
 * three hopping dots. The application-wide event filter passes qualifying events to keystroke(),
 * which raises the flag, counts a tick and restarts the quiet timer. The dots do not read the
 * flag: showing and hiding the widget starts and stops their frame clock. Their painting is static
 * and takes the time as an argument, so it also works on a painter outside the widget.
 */
#include "Support/TypingActivity.h"

#include "Support/Appearance.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDateTime>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimeZone>

#include <cmath>
#include <numbers>

namespace vellora {

TypingActivity &TypingActivity::shared()
{
    static TypingActivity *instance = new TypingActivity;
    return *instance;
}

TypingActivity::TypingActivity()
{
    m_stop.setSingleShot(true);
    m_stop.setInterval(quietMs);
    connect(&m_stop, &QTimer::timeout, this, [this] { setTyping(false); });
}

void TypingActivity::install()
{
    // Without an application object m_installed stays false, so a later call can still install the
    // filter.
    if (m_installed || !qApp)
        return;
    m_installed = true;
    qApp->installEventFilter(this);
}

void TypingActivity::keystroke()
{
    if (!m_typing)
        setTyping(true);
    ++m_tick;
    emit tickChanged();
    // Starting a running timer begins its wait again: keys at 0 and 1000 ms lower the flag at 2600
    // ms.
    m_stop.start();
}

// Leaves the quiet timer alone, so a flag raised here while that timer is idle stays up until a
// keystroke starts it or a caller lowers the flag.
void TypingActivity::setTyping(bool typing)
{
    if (m_typing == typing)
        return;
    m_typing = typing;
    emit typingChanged();
}

bool TypingActivity::qualifies(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget)
        return false;
    // A key the focus widget ignores travels on to its parents; only the
    // delivery to the focused widget itself counts.
    if (widget != QApplication::focusWidget())
        return false;
    // The parent test also accepts a direct child of a text edit, such as its viewport.
    const bool textWidget = qobject_cast<QLineEdit *>(widget) || qobject_cast<QTextEdit *>(widget)
        || qobject_cast<QPlainTextEdit *>(widget)
        || (widget->parentWidget()
            && (qobject_cast<QTextEdit *>(widget->parentWidget())
                || qobject_cast<QPlainTextEdit *>(widget->parentWidget())));
    if (!textWidget)
        return false;
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Pressing a modifier on its own types nothing.
        switch (key->key()) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Meta:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_CapsLock:
            return false;
        default:
            // Keys that insert nothing, such as arrows and Backspace, count as typing too.
            return !(key->modifiers() & Qt::ControlModifier);
        }
    }
    // Composing text changes only the preedit string; the event counts once something is
    // committed.
    if (event->type() == QEvent::InputMethod)
        return !static_cast<QInputMethodEvent *>(event)->commitString().isEmpty();
    return false;
}

bool TypingActivity::eventFilter(QObject *watched, QEvent *event)
{
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::InputMethod) && qualifies(watched, event))
        keystroke();
    // Returning false lets the event go on to its widget; the filter only observes.
    return false;
}

TypingDots::TypingDots(QColor color, QWidget *parent) : QWidget(parent), m_color(color)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_frame.setInterval(1000 / 30);
    connect(&m_frame, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    // The wish for less motion can come and go while the dots are shown.
    connect(&Motion::shared(), &Motion::reducedChanged, this, [this](bool reduced) {
        // A hidden widget is left stopped, and showEvent() starts the clock when it appears.
        if (reduced)
            m_frame.stop();
        else if (isVisible())
            m_frame.start();
        update();
    });
}

double TypingDots::offset(int index, double seconds)
{
    // There are 2.4 cycles a second, and each dot trails the one before by 0.18 of a cycle, or 75
    // ms. Taking the floor keeps the phase between 0 and 1 for negative x: dot 1 at 0 s has x =
    // -0.18 and phase 0.82, at rest.
    const double x = 2.4 * seconds - 0.18 * index;
    const double phase = x - std::floor(x);
    // The hop fills the first 40% of the cycle as half a sine wave, peaking 2.2 up at phase 0.2.
    return phase < 0.4 ? -hop * std::sin(phase / 0.4 * std::numbers::pi) : 0;
}

double TypingDots::now()
{
    static const qint64 reference = QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch();
    return (QDateTime::currentMSecsSinceEpoch() - reference) / 1000.0;
}

void TypingDots::paint(QPainter &painter, QPointF center, QColor color, double seconds)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const double width = 3 * dot + 2 * spacing;
    // At rest the row sits half a hop low, so the hops swing about the centre.
    const double top = center.y() - dot / 2 + hop / 2;
    for (int i = 0; i < 3; ++i) {
        const double dy = Motion::reduced() ? 0 : offset(i, seconds);
        painter.drawEllipse(QRectF(center.x() - width / 2 + i * (dot + spacing), top + dy, dot, dot));
    }
    painter.restore();
}

QSize TypingDots::sizeHint() const
{
    // The row is 3 * 3 + 2 * 1.6 = 12.2 wide and 3 + 2.2 = 5.2 high, rounded up to 13 by 6 so that
    // no dot is cut off.
    return QSize(int(std::ceil(3 * dot + 2 * spacing)), int(std::ceil(dot + hop)));
}

void TypingDots::setColor(QColor color)
{
    if (m_color == color)
        return;
    m_color = color;
    update();
}

void TypingDots::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()).center(), m_color, now());
}

void TypingDots::showEvent(QShowEvent *)
{
    if (!Motion::reduced())
        m_frame.start();
}

void TypingDots::hideEvent(QHideEvent *)
{
    m_frame.stop();
}

} // namespace vellora
