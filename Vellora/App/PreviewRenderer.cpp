/*
 * Draws sample views into picture files without putting them on screen. The entry point makes the
 * folder, then renders the month view once light and once dark and saves each result. Rendering
 * switches the shared appearance override on at its start and clears it at its end, so the passes
 * must run one after another.
 */
#include "App/PreviewRenderer.h"

#include "Manager/MonthPreview.h"
#include "Support/Appearance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace vellora::PreviewRenderer {

namespace {

QColor backdrop(bool dark)
{
    return dark ? QColor(43, 45, 51) : QColor(217, 220, 225);
}

} // namespace

std::optional<QImage> render(QWidget *view, bool dark)
{
    if (!view)
        return std::nullopt;
    Appearance::setOverride(dark);
    QWidget frame;
    frame.setAttribute(Qt::WA_DontShowOnScreen);
    frame.setAutoFillBackground(true);
    QPalette palette = frame.palette();
    palette.setColor(QPalette::Window, backdrop(dark));
    frame.setPalette(palette);
    auto *layout = new QVBoxLayout(&frame);
    layout->setContentsMargins(padding, padding, padding, padding);
    // The frame follows the layout's size hint, so the view and its padding set the picture size.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The layout makes the view a child of the stack frame, which deletes it on return, so it must
    // come from the heap and is gone afterwards.
    layout->addWidget(view);
    // Laid out and polished as on screen, but never mapped.
    frame.show();
    // Pages rebuild their content when shown; their layouts settle through
    // posted requests, which are delivered here without running a loop.
    for (int i = 0; i < 4; ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    frame.adjustSize();
    const QSize size = frame.size();
    std::optional<QImage> result;
    if (!size.isEmpty()) {
        // A 300 by 200 frame gives 600 by 400 pixels; the pixel ratio lets painting keep using
        // frame coordinates.
        QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(backdrop(dark));
        frame.render(&image);
        result = image;
    }
    frame.hide();
    Appearance::setOverride(std::nullopt);
    return result;
}

void save(const std::optional<QImage> &image, const QString &base, bool dark, const QString &folder)
{
    if (!image)
        return;
    image->save(QDir(folder).filePath(base + (dark ? u"-dark"_s : QString()) + u".png"_s), "PNG");
}

void run(const QString &path)
{
    const QString folder = QFileInfo(path).absoluteFilePath();
    QDir().mkpath(folder);
    for (const bool dark : {false, true})
        save(render(MonthPreview::view(), dark), u"month"_s, dark, folder);
    std::printf("previews -> %s\n", qPrintable(folder));
    std::fflush(stdout);
}

} // namespace vellora::PreviewRenderer
