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
    m_stop.start();
}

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
    const bool textWidget = qobject_cast<QLineEdit *>(widget) || qobject_cast<QTextEdit *>(widget)
        || qobject_cast<QPlainTextEdit *>(widget)
        || (widget->parentWidget() && (qobject_cast<QTextEdit *>(widget->parentWidget())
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
            return !(key->modifiers() & Qt::ControlModifier);
        }
    }
    if (event->type() == QEvent::InputMethod)
        return !static_cast<QInputMethodEvent *>(event)->commitString().isEmpty();
    return false;
}

bool TypingActivity::eventFilter(QObject *watched, QEvent *event)
{
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::InputMethod) && qualifies(watched, event))
        keystroke();
    return false;
}

TypingDots::TypingDots(QColor color, QWidget *parent) : QWidget(parent), m_color(color)
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_frame.setInterval(1000 / 30);
    connect(&m_frame, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    m_frame.start();
}

double TypingDots::offset(int index, double seconds)
{
    const double x = 2.4 * seconds - 0.18 * index;
    const double phase = x - std::floor(x);
    return phase < 0.4 ? -hop * std::sin(phase / 0.4 * std::numbers::pi) : 0;
}

QSize TypingDots::sizeHint() const
{
    return QSize(int(std::ceil(3 * dot + 2 * spacing)), int(std::ceil(dot + hop)));
}

void TypingDots::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    // Seconds since 1 January 2001 UTC, so the hop phase matches other
    // clocks drawing the same dots.
    static const qint64 reference = QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch();
    const double t = (QDateTime::currentMSecsSinceEpoch() - reference) / 1000.0;
    const double width = 3 * dot + 2 * spacing;
    const double x0 = (this->width() - width) / 2;
    const double y0 = (height() - dot) / 2 + hop / 2;
    for (int i = 0; i < 3; ++i) {
        const double dy = Motion::reduced() ? 0 : offset(i, t);
        painter.drawEllipse(QRectF(x0 + i * (dot + spacing), y0 + dy, dot, dot));
    }
}

} // namespace vellora
