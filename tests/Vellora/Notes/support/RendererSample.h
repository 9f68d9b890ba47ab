#pragma once

#include <QImage>
#include <QString>

class QWidget;

namespace vellora::testing {

// A meeting record's text with every kind of block, like the demo's first
// record; its picture is "assets/白板.png".
QString sampleMarkdown();
// A whiteboard-like picture of the given size.
QImage whiteboard(int width = 640, int height = 320);
// Where rendered pictures go for a person to look at (build/tests/renderer).
QString renderFolder();
// Renders a widget on the page background and writes it as name.png.
QString saveRender(QWidget &widget, const QString &name);

} // namespace vellora::testing
