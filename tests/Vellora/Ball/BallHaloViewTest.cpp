#include "Assistant/AssistantModel.h"
#include "Ball/BallHaloWindow.h"
#include "Support/SettingsStore.h"

#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace vellora;
using namespace Qt::StringLiterals;

// The halo repaints only the dust's band between resting frames; whatever
// moves from one frame to the next must lie inside it, or stale dust stays
// on the screen.
class BallHaloViewTest : public QObject {
    Q_OBJECT

private slots:
    void restingFramesDifferOnlyInsideTheDustBand_data();
    void restingFramesDifferOnlyInsideTheDustBand();
};

void BallHaloViewTest::restingFramesDifferOnlyInsideTheDustBand_data()
{
    QTest::addColumn<BallMood>("mood");
    QTest::addColumn<double>("energy");
    QTest::newRow("idle, dim") << BallMood::idle << 0.0;
    QTest::newRow("asleep") << BallMood::sleeping << 0.0;
    QTest::newRow("alert, bright") << BallMood::alert << 1.0;
}

void BallHaloViewTest::restingFramesDifferOnlyInsideTheDustBand()
{
    QFETCH(BallMood, mood);
    QFETCH(double, energy);
    QTemporaryDir dir;
    SettingsStore settings(std::make_unique<QSettings>(dir.filePath(u"prefs.conf"_s), QSettings::IniFormat));
    AssistantModel model;
    model.assignMood(mood);
    BallHaloView view(model, settings, false);

    const QRect band = BallHaloView::dustBounds();
    QVERIFY(QRect(0, 0, int(BallHaloView::side), int(BallHaloView::side)).contains(band));
    const auto frame = [&](double t) {
        QImage image(int(BallHaloView::side), int(BallHaloView::side), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        view.draw(painter, BallHaloView::side, t, energy);
        return image;
    };
    // A minute of frames a third of a second apart sweeps every particle
    // through its whole orbit's reach several times over.
    const QImage first = frame(0);
    int changedInside = 0;
    for (double t = 1.0 / 3; t < 60; t += 1.0 / 3) {
        const QImage next = frame(t);
        for (int y = 0; y < first.height(); ++y)
            for (int x = 0; x < first.width(); ++x)
                if (first.pixel(x, y) != next.pixel(x, y)) {
                    if (!band.contains(x, y))
                        QFAIL(qPrintable(u"t %1: pixel (%2, %3) changed outside the dust band"_s.arg(t).arg(x).arg(y)));
                    ++changedInside;
                }
    }
    QVERIFY(changedInside > 0);
}

QTEST_MAIN(BallHaloViewTest)
#include "BallHaloViewTest.moc"
