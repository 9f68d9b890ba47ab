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
    // Draws a picture of the whole widget at its origin, through what the
    // paint repaints only. A page animating beneath repaints scattered tiles
    // of the widgets over it; Qt would draw the picture over the tiles'
    // whole bounding box and hand tall ones to its thread pool.
    static void drawPicture(QPainter &painter, const QImage &picture);

private:
    QString m_key;
    QImage m_picture;
};

} // namespace vellora
