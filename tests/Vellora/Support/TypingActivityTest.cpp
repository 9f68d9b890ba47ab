#include "Support/TypingActivity.h"

#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace vellora;

class TypingActivityTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void countsTypingInOurFields();
    void ignoresShortcutsAndOtherWidgets();
    void dropsAfterAQuietSpell();
    void dotsHopInTurn();

private:
    QWidget window;
    QLineEdit *field = nullptr;
    QPushButton *button = nullptr;
};

void TypingActivityTest::initTestCase()
{
    auto *layout = new QVBoxLayout(&window);
    field = new QLineEdit(&window);
    button = new QPushButton(QStringLiteral("好"), &window);
    layout->addWidget(field);
    layout->addWidget(button);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    TypingActivity::shared().install();
    TypingActivity::shared().install();
    QVERIFY(TypingActivity::shared().installed());
}

void TypingActivityTest::countsTypingInOurFields()
{
    TypingActivity &activity = TypingActivity::shared();
    field->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(field));
    QSignalSpy raised(&activity, &TypingActivity::typingChanged);
    const int before = activity.tick();
    // Installed twice, yet each key counts once; Shift with a letter counts.
    QTest::keyClicks(field, QStringLiteral("ab"));
    QTest::keyClick(field, Qt::Key_C, Qt::ShiftModifier);
    QCOMPARE(activity.tick(), before + 3);
    QVERIFY(activity.typing());
    QCOMPARE(raised.size(), 1);

    // A committed input-method text (a Chinese word chosen in the IME).
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("开会"));
    QApplication::sendEvent(field, &commit);
    QCOMPARE(activity.tick(), before + 4);
    // Pre-edit text alone is not typing yet.
    QInputMethodEvent preedit(QStringLiteral("kai"), {});
    QApplication::sendEvent(field, &preedit);
    QCOMPARE(activity.tick(), before + 4);
}

void TypingActivityTest::ignoresShortcutsAndOtherWidgets()
{
    TypingActivity &activity = TypingActivity::shared();
    field->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(field));
    const int before = activity.tick();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(activity.tick(), before);

    button->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(button));
    QTest::keyClick(button, Qt::Key_Return);
    QTest::keyClick(button, Qt::Key_Down);
    QCOMPARE(activity.tick(), before);
}

void TypingActivityTest::dropsAfterAQuietSpell()
{
    TypingActivity &activity = TypingActivity::shared();
    field->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(field));
    QTest::keyClick(field, Qt::Key_X);
    QVERIFY(activity.typing());
    // Keys closer together than the quiet spell keep it up.
    QTest::qWait(1000);
    QTest::keyClick(field, Qt::Key_Y);
    QTest::qWait(1000);
    QVERIFY(activity.typing());
    QTRY_VERIFY_WITH_TIMEOUT(!activity.typing(), 1500);
}

void TypingActivityTest::dotsHopInTurn()
{
    // At a cycle's start every dot rests; a fifth of a cycle in, the first
    // dot is at the top of its hop and the others trail it.
    QCOMPARE(TypingDots::offset(0, 0), 0.0);
    const double quarter = 0.2 / 2.4;
    QCOMPARE(TypingDots::offset(0, quarter), -TypingDots::hop);
    QVERIFY(TypingDots::offset(1, quarter) > -TypingDots::hop);
    QVERIFY(TypingDots::offset(1, quarter) < 0);
    QCOMPARE(TypingDots::offset(0, 0.5 / 2.4), 0.0);
}

QTEST_MAIN(TypingActivityTest)
#include "TypingActivityTest.moc"
