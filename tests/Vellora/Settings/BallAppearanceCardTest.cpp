/*
 * Drives the ball card through swatch clicks, free colour picks and clock ticks, and checks the
 * settings store, the selection ring and the preview after each. The card writes to the rig's
 * settings and also follows them, so several tests go in both directions. Time is under the test's
 * control: the card takes a clock function, and a test moves a local time and calls tick().
 * Animations are stepped with setCurrentTime() and not waited for, which makes halfway values
 * exact to check.
 */
#include "Ball/BallView.h"
#include "Settings/BallAppearanceCard.h"
#include "Support/AppButton.h"
#include "Support/AppNotifications.h"
#include "Support/Appearance.h"
#include "Support/SmallSwitch.h"

#include "ManagerRig.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>

using namespace vellora;
using namespace Qt::StringLiterals;

// The ball card: swatches against the free colour, the try button and the
// preview's faces.
class BallAppearanceCardTest : public QObject {
    Q_OBJECT
private slots:
    void presetRingAgainstHexText();
    void tryButtonFollowsTheFidgetSwitch();
    void previewFace_data();
    void previewFace();
    void previewFollowsTheClock();
    void changesCrossOverUnlessMotionIsReduced();
};

namespace {

// Finds the selected swatch by its accessible description, the text a screen reader gets. The
// result is the index, -1 for none and -2 for more than one, so comparing with an index also
// proves that no other swatch is marked.
int selectedSwatch(BallAppearanceCard &card)
{
    int found = -1;
    for (int i = 0; i < card.swatchButtons().size(); ++i)
        if (card.swatchButtons().at(i)->accessibleDescription() == u"已选中"_s)
            found = found == -1 ? i : -2;
    return found;
}

} // namespace

void BallAppearanceCardTest::presetRingAgainstHexText()
{
    test::ManagerRig rig;
    // This is the preset at index 1; the hex text stays hidden as long as a preset matches.
    rig.settings->setBallColor(*BallColor::fromHex(u"#2F6B5E"_s));
    BallAppearanceCard card(*rig.settings);
    QCOMPARE(card.swatchButtons().size(), 8);
    QCOMPARE(selectedSwatch(card), 1);
    QVERIFY(card.hexLabel()->isHidden());

    // This colour equals no preset, so no swatch is marked and the hex text takes over.
    card.pickCustom(QColor(u"#A1B2C3"_s));
    QCOMPARE(rig.settings->ballColor().hex(), u"#A1B2C3"_s);
    QCOMPARE(selectedSwatch(card), -1);
    QVERIFY(!card.hexLabel()->isHidden());
    QCOMPARE(card.hexLabel()->text(), u"#A1B2C3"_s);

    // A free pick that equals a preset exactly is that preset.
    card.pickCustom(QColor(u"#E0765C"_s));
    QCOMPARE(selectedSwatch(card), 3);
    QVERIFY(card.hexLabel()->isHidden());
    // A colour that cannot be read is the default ink.
    QCOMPARE(BallAppearanceCard::ballColor(QColor()), BallColor::ink());

    card.swatchButtons().at(0)->click();
    QCOMPARE(rig.settings->ballColor(), BallColor::ink());
    QCOMPARE(selectedSwatch(card), 0);
}

void BallAppearanceCardTest::tryButtonFollowsTheFidgetSwitch()
{
    test::ManagerRig rig;
    BallAppearanceCard card(*rig.settings);
    // The spy has to be connected before the click, since it records only what is emitted
    // afterwards.
    QSignalSpy fired(&AppNotifications::shared(), &AppNotifications::previewFidget);
    QVERIFY(card.tryButton()->isEnabled());
    card.tryButton()->click();
    QCOMPARE(fired.size(), 1);
    // Turning the switch off is stored at once and disables the button. A disabled button ignores
    // click(), so the count stays at 1 below.
    card.fidgetSwitch()->click();
    QVERIFY(!rig.settings->ballFidgets());
    QVERIFY(!card.tryButton()->isEnabled());
    card.tryButton()->click();
    QCOMPARE(fired.size(), 1);
    // Now the other direction: a change made in the store has to reach the switch and the button.
    rig.settings->setBallFidgets(true);
    QVERIFY(card.tryButton()->isEnabled());
    QVERIFY(card.fidgetSwitch()->isChecked());
}

void BallAppearanceCardTest::previewFace_data()
{
    // 1 January 2001 UTC starts the cycle; each face holds 1.6 s.
    const QDateTime start(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    QTest::addColumn<QDateTime>("at");
    QTest::addColumn<int>("expression"); // -1: the plain face
    // Six faces of 1.6 s make a cycle of 9.6 s. The slot is the elapsed time divided by 1600, so
    // 1599 ms is still slot 0 and 1600 ms is already slot 1, joy.
    QTest::newRow("start") << start << -1;
    QTest::newRow("just before the first change") << start.addMSecs(1599) << -1;
    QTest::newRow("joy") << start.addMSecs(1600) << int(FidgetExpression::joy);
    QTest::newRow("wink") << start.addMSecs(3200) << int(FidgetExpression::wink);
    QTest::newRow("surprised") << start.addMSecs(4800) << int(FidgetExpression::surprised);
    QTest::newRow("curious") << start.addMSecs(6400) << int(FidgetExpression::curious);
    QTest::newRow("dizzy") << start.addMSecs(8000) << int(FidgetExpression::dizzy);
    QTest::newRow("round again") << start.addMSecs(9600) << -1;
    // Times before the start wrap backwards: -1 ms counts as 9599 ms of the cycle, which is the
    // last slot, dizzy. A plain remainder would be negative here.
    QTest::newRow("before the reference") << start.addMSecs(-1) << int(FidgetExpression::dizzy);
}

void BallAppearanceCardTest::previewFace()
{
    QFETCH(QDateTime, at);
    QFETCH(int, expression);
    const auto face = BallAppearanceCard::previewFace(at);
    // The plain face is an empty optional, mapped to -1 to match the data column.
    QCOMPARE(face ? int(*face) : -1, expression);
}

void BallAppearanceCardTest::previewFollowsTheClock()
{
    test::ManagerRig rig;
    QDateTime now(QDate(2001, 1, 1), QTime(0, 0, 1, 600), Qt::UTC);
    // The clock captures now by reference, so assigning to it moves the card's time; the face
    // changes once tick() reads it.
    BallAppearanceCard card(*rig.settings, [&] { return now; });
    QCOMPARE(card.preview()->expression(), FidgetExpression::joy);
    now = now.addMSecs(1600);
    card.tick();
    QCOMPARE(card.preview()->expression(), FidgetExpression::wink);
}

void BallAppearanceCardTest::changesCrossOverUnlessMotionIsReduced()
{
    // Reduced motion is a global setting, and a failing QCOMPARE returns from the function early.
    // The destructor resets the setting on that path too, so later tests are not affected.
    struct Restore {
        ~Restore() { Motion::setReduced(false); }
    } restore;
    test::ManagerRig rig;
    rig.settings->setBallColor(BallColor::ink());
    QDateTime now(QDate(2001, 1, 1), QTime(0, 0, 1, 600), Qt::UTC);
    BallAppearanceCard card(*rig.settings, [&] { return now; });
    MiniBall &preview = *card.preview();
    QCOMPARE(preview.faceProgress(), 1.0); // the first face is simply there
    const BallColor orange = BallColor::presets().at(3).second;

    Motion::setReduced(false);
    now = now.addMSecs(1600);
    card.tick();
    QCOMPARE(preview.expression(), FidgetExpression::wink);
    QCOMPARE(preview.faceProgress(), 0.0);
    // Halfway in time the eased progress is already past 0.5; a linear curve would give exactly
    // 0.5 and fail.
    preview.faceChange().setCurrentTime(MiniBall::changeMs / 2);
    QVERIFY(preview.faceProgress() > 0.5 && preview.faceProgress() < 1); // the curve starts fast
    preview.faceChange().setCurrentTime(MiniBall::changeMs);
    QCOMPARE(preview.faceProgress(), 1.0);

    // A swatch click glides the colour and moves the ring; the store has the
    // new colour at once.
    card.swatchButtons().at(3)->click();
    QCOMPARE(rig.settings->ballColor(), orange);
    // No animation time has passed yet, so the preview and the rings still show the old state
    // although the store has changed.
    QCOMPARE(preview.shownColour(), BallColor::ink());
    QCOMPARE(card.ring(0), 1.0);
    QCOMPARE(card.ring(3), 0.0);
    preview.colourChange().setCurrentTime(MiniBall::changeMs / 2);
    QVERIFY(preview.shownColour() != BallColor::ink() && preview.shownColour() != orange);
    preview.colourChange().setCurrentTime(MiniBall::changeMs);
    // Each ring has a fade of its own, apart from the colour's, so both the old and the new one
    // must be run to their end.
    card.ringFade(0).setCurrentTime(MiniBall::changeMs);
    card.ringFade(3).setCurrentTime(MiniBall::changeMs);
    QCOMPARE(preview.shownColour(), orange);
    QCOMPARE(card.ring(0), 0.0);
    QCOMPARE(card.ring(3), 1.0);

    // A colour from the picker or from elsewhere switches at once.
    card.pickCustom(QColor(u"#A1B2C3"_s));
    QCOMPARE(preview.shownColour().hex(), u"#A1B2C3"_s);
    QCOMPARE(card.ring(3), 0.0);

    Motion::setReduced(true);
    // The clock now stands at 4.8 s, the surprised slot. With reduced motion the face is complete
    // straight after the tick, and the click below changes colour and ring without a glide.
    now = now.addMSecs(1600);
    card.tick();
    QCOMPARE(preview.expression(), FidgetExpression::surprised);
    QCOMPARE(preview.faceProgress(), 1.0);
    card.swatchButtons().at(0)->click();
    QCOMPARE(preview.shownColour(), BallColor::ink());
    QCOMPARE(card.ring(0), 1.0);
}

QTEST_MAIN(BallAppearanceCardTest)
#include "BallAppearanceCardTest.moc"
