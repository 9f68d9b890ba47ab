/*
 * Feeds raw key reports to the shared remote service and records which handler answers, as words
 * in a log. Each check compares the whole log with the expected words and then empties it, so it
 * sees only what happened since the check before. The listening flags are not reset in between, so
 * the order of the presses matters.
 */
#include "App/Developer/RemoteSelfTest.h"

#include "Services/RemoteControl.h"
#include "App/Developer/SelfTestRun.h"
#include "Services/VoiceRouter.h"

using namespace Qt::StringLiterals;

namespace vellora::RemoteSelfTest {

namespace {

using SelfTestRun::print;
using SelfTestRun::wait;

QString listText(const QStringList &list)
{
    QStringList quoted;
    for (const QString &item : list)
        quoted.append(u'"' + item + u'"');
    return u'[' + quoted.join(u", "_s) + u']';
}

} // namespace

bool run()
{
    RemoteControl &remote = RemoteControl::shared();
    QStringList log;
    bool ballListening = false;
    bool pageListening = false;
    bool front = false;
    bool pass = true;

    const QByteArray voice = QByteArray::fromHex("3e0000000000");
    const QByteArray power = QByteArray::fromHex("660000000000");
    const QByteArray up = QByteArray::fromHex("520000000000");
    const QByteArray release = QByteArray::fromHex("000000000000");

    // Events run while the key is down, so timers can tell a hold from a tap. Nothing runs after
    // the release: its effect must be logged before report returns, as the check follows at once.
    const auto press = [&](const QByteArray &key, double seconds) {
        remote.report(1, key);
        wait(seconds);
        remote.report(1, release);
    };
    const auto check = [&](const QString &name, const QStringList &expected) {
        if (log == expected) {
            print(u"✔ "_s + name);
        } else {
            pass = false;
            print(u"✘ "_s + name + u"：得到 "_s + listText(log) + u"，应为 "_s + listText(expected));
        }
        log.clear();
    };

    // The third function answers from the flag the first two set, so the service can ask whether
    // listening is still on.
    remote.ballVoice = VoiceRouter::Target{[&] { ballListening = true, log << u"ball.begin"_s; },
                                           [&] { ballListening = false, log << u"ball.end"_s; },
                                           [&] { return ballListening; }};
    remote.onPower = [&] { log << u"power"_s; };
    remote.managerIsFront = [&] { return front; };

    // The checks need 0.6 s to count as a hold and 0.05 s as a tap, so the service's limit has to
    // lie between them.
    constexpr double hold = 0.6;
    constexpr double tap = 0.05;
    press(voice, hold);
    check(u"窗口不在前台，按住说：小球开始、松开结束"_s, {u"ball.begin"_s, u"ball.end"_s});
    press(voice, tap);
    check(u"轻点：只开始，松开后继续听"_s, {u"ball.begin"_s});
    // Relies on the tap before having left the ball listening; on its own this tap would begin
    // instead of end.
    press(voice, tap);
    check(u"再点一下：结束"_s, {u"ball.end"_s});

    front = true;
    const QUuid page = VoiceRouter::shared().push({[&] { pageListening = true, log << u"page.begin"_s; },
                                                   [&] { pageListening = false, log << u"page.end"_s; },
                                                   [&] { return pageListening; }});
    press(voice, hold);
    check(u"窗口在前台：当前界面开始、松开结束"_s, {u"page.begin"_s, u"page.end"_s});
    // The window still counts as in front; only the page's voice target is gone, which leaves the
    // ball to take the key.
    VoiceRouter::shared().unregister(page);
    press(voice, hold);
    check(u"窗口在前台但界面没有语音：用小球"_s, {u"ball.begin"_s, u"ball.end"_s});
    press(power, tap);
    check(u"开关键：打开 / 关闭窗口"_s, {u"power"_s});
    press(up, tap);
    check(u"方向键：不处理"_s, {});

    print(pass ? u"✔ 遥控器按键路由正常"_s : u"✘ 遥控器按键路由有问题"_s);
    // The handlers hold this routine's locals.
    remote.ballVoice.reset();
    remote.onPower = nullptr;
    remote.managerIsFront = [] { return false; };
    return pass;
}

} // namespace vellora::RemoteSelfTest
