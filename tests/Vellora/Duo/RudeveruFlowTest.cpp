#include "Duo/RudeveruFlow.h"
#include "DuoRig.h"
#include "ScriptedTakes.h"
#include "Services/VoiceRouter.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace vellora;
using namespace vellora::test;
using Kind = RudeveruFlow::Phase::Kind;

// The writer's phase machine on its own, without its sheet.
class RudeveruFlowTest : public QObject {
    Q_OBJECT

private slots:
    void voiceKeyAndClosingByPhase_data();
    void voiceKeyAndClosingByPhase();
};

void RudeveruFlowTest::voiceKeyAndClosingByPhase_data()
{
    // What the remote's voice key and the close button may do in each phase:
    // a press starts a take only where the user could tap the orb, and
    // nothing ends a run that is writing or showing the article.
    QTest::addColumn<int>("phase");
    QTest::addColumn<bool>("pressStarts");
    QTest::addColumn<bool>("listening");
    QTest::addColumn<bool>("canClose");
    QTest::newRow("idle") << int(Kind::idle) << true << false << true;
    QTest::newRow("starting") << int(Kind::starting) << false << true << true;
    QTest::newRow("listening") << int(Kind::listening) << false << true << true;
    QTest::newRow("review") << int(Kind::review) << true << false << true;
    QTest::newRow("generating") << int(Kind::generating) << false << false << false;
    QTest::newRow("reveal") << int(Kind::reveal) << false << false << false;
    QTest::newRow("failed") << int(Kind::failed) << true << false << true;
}

void RudeveruFlowTest::voiceKeyAndClosingByPhase()
{
    QFETCH(int, phase);
    QFETCH(bool, pressStarts);
    QFETCH(bool, listening);
    QFETCH(bool, canClose);
    DuoPageRig rig;
    ManualTimerSource clock;
    ScriptedTakes takes;
    RudeveruFlow::Environment env;
    env.timers = &clock;
    env.monotonic = [&] { return clock.now(); };
    env.permissions = [] { return std::optional<VoiceError>(); };
    RudeveruFlow flow(rig.services->ai(), rig.articleSources(), *rig.duo, takes, env);
    flow.isShown = [] { return true; };
    const RudeveruFlow::Phase start = Kind(phase) == Kind::failed
        ? RudeveruFlow::Phase::failed(u"生成失败：模型没有返回内容"_s)
        : RudeveruFlow::Phase{Kind(phase)};
    flow.setUpDemo(start);
    QCOMPARE(flow.phase(), start);
    const qsizetype routes = VoiceRouter::shared().stack.size();
    flow.routeVoiceKey();
    const auto key = VoiceRouter::shared().top();
    QVERIFY(key);

    QCOMPARE(key->isListening(), listening);
    QCOMPARE(flow.canClose(), canClose);
    key->begin();
    QCOMPARE(flow.phase(), pressStarts ? RudeveruFlow::Phase{Kind::starting} : start);
    QCOMPARE(takes.stops, 0);
    flow.cleanUp();
    QCOMPARE(VoiceRouter::shared().stack.size(), routes);
}

QTEST_MAIN(RudeveruFlowTest)
#include "RudeveruFlowTest.moc"
