// Renders the application icon from the idle ball at the sizes the icon
// theme asks for, into <folder>/hicolor/<n>x<n>/apps/vellora.png. Run by the
// build, so that no picture of the ball is kept in the sources.
#include "Ball/DockIconAnimator.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <icons folder>\n", argv[0]);
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    // The ball at rest in its default ink, looking a little aside as the idle
    // ball does.
    const vellora::DockBallView idle{halvero::BallColor::ink(), halvero::Pose::rest(), {0.2, 0.1}, 1, std::nullopt};
    for (const int size : {48, 128, 256}) {
        const QString folder = root + QStringLiteral("/hicolor/%1x%1/apps").arg(size);
        QImage image = idle.render(size / vellora::DockBallView::side);
        image.setDevicePixelRatio(1);
        if (image.size() != QSize(size, size))
            image = image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (!QDir().mkpath(folder) || !image.save(folder + QStringLiteral("/vellora.png"))) {
            std::fprintf(stderr, "cannot write the %dx%d icon under %s\n", size, size, qPrintable(root));
            return 1;
        }
    }
    return 0;
}
