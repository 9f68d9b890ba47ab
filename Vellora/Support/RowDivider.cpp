#include "Support/RowDivider.h"

#include "Support/Theme.h"

#include <QPainter>

namespace vellora {

RowDivider::RowDivider(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RowDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::hairline().color());
}

} // namespace vellora
