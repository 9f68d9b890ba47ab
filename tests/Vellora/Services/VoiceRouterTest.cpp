/*
 * Checks that VoiceRouter serves the target pushed last and removes targets by id.
 */
#include "Services/VoiceRouter.h"

#include <QTest>

using namespace vellora;

class VoiceRouterTest : public QObject {
    Q_OBJECT

private slots:
    void stackOfTargets();
};

void VoiceRouterTest::stackOfTargets()
{
    VoiceRouter router;
    QStringList begun;
    auto target = [&](const QString &name) {
        // The name is captured by value because the callback outlives this call; begun is shared
        // by reference.
        return VoiceRouter::Target{[&begun, name] { begun << name; }, [] {}, [] { return false; }};
    };
    const QUuid notes = router.push(target(QStringLiteral("notes")));
    const QUuid ideas = router.push(target(QStringLiteral("ideas")));
    router.top()->begin();
    QCOMPARE(begun, QStringList{QStringLiteral("ideas")});

    // Without an id nothing is removed.
    router.unregister(std::nullopt);
    QCOMPARE(router.stack.size(), 2);
    // A duplicated id goes entirely; the others keep their order.
    router.stack.append({notes, target(QStringLiteral("notes again"))});
    router.unregister(notes);
    QCOMPARE(router.stack.size(), 1);
    QCOMPARE(router.stack.first().first, ideas);
    router.unregister(ideas);
    // top() must give something false on an empty stack, so callers can test it before use.
    QVERIFY(!router.top());
}

QTEST_APPLESS_MAIN(VoiceRouterTest)
#include "VoiceRouterTest.moc"
