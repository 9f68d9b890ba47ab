#pragma once

#include <QImage>
#include <QString>

#include <functional>

class QPainter;
class QWidget;

namespace vellora {

// A widget's own drawing kept as a picture while what it draws stays the
// same, so that a repaint it did not ask for (a page animating beneath it)
// only copies pixels. The key names everything the drawing reads besides
// the widget's size and the pixel ratio it is drawn at.
class PaintCache {
public:
    // Draws the picture for key into painter, which paints on widget;
    // paint makes it first when the key, the size or the ratio changed.
    void draw(QPainter &painter, const QWidget &widget, const QString &key,
              const std::function<void(QPainter &)> &paint);
    void clear() { m_picture = QImage(); }

private:
    QString m_key;
    QImage m_picture;
};

} // namespace vellora
