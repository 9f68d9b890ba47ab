// Ends and restarts speech and listening at random moments, the way a quick
// user and the dialogue do: a reply is spoken, cut off or left to end, the
// next listening turn starts over it and is cancelled or stopped, a reminder
// sound plays in between. Runs the real speaker (espeak-ng), voice input
// (with a recogniser that only swallows the audio) and system sounds against
// whatever sound server there is; bench/audio-restart.sh kills, restarts and
// adds sources to that server meanwhile and counts the runs that die.
//
//   build/bench/bench_AudioRestartBench [cycles] [seed]
//
// Prints "cycle N" after each cycle, so a run that dies shows how far it got.
#include "Platform/SystemSound.h"
#include "Services/Speaker.h"
#include "Services/VoiceInput.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

using namespace vellora;
using namespace Qt::StringLiterals;

namespace {

void runFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

const QStringList replies{
    u"已修改"_s,
    u"找到 2 个会议，要修改哪一个？"_s,
    u"好的，已经为你创建明天下午两点的会议。"_s,
    u"会议已开始"_s,
};

} // namespace

int main(int argc, char **argv)
{
    // Nothing a real recogniser would do with the audio matters here, only
    // that the capture runs and feeds a pipe.
    if (!qEnvironmentVariableIsSet("VELLORA_ASR_COMMAND"))
        qputenv("VELLORA_ASR_COMMAND", "sh -c \"exec cat >/dev/null\"");
    QApplication app(argc, argv);
    const int cycles = argc > 1 ? std::atoi(argv[1]) : 200;
    QRandomGenerator random(argc > 2 ? quint32(std::atoi(argv[2])) : 1);

    Speaker speaker;
    VoiceInput voice;
    int spoken = 0;
    int heard = 0;
    QElapsedTimer clock;
    clock.start();
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        speaker.speak(replies[random.bounded(int(replies.size()))], [&] { ++spoken; });
        runFor(int(random.bounded(250)));
        // The dialogue mostly stops the reply before listening again; a reply
        // ending by itself as listening starts is the other case.
        if (random.bounded(4) != 0)
            speaker.stop();
        voice.start([&](const VoiceInput::Result &) { ++heard; });
        if (random.bounded(3) == 0)
            SystemSound::play(u"Glass"_s);
        runFor(int(random.bounded(250)));
        switch (random.bounded(3)) {
        case 0:
            voice.cancel();
            break;
        case 1:
            voice.stop();
            break;
        default:
            // Left running: the next cycle's start replaces it.
            break;
        }
        if (random.bounded(2) == 0)
            speaker.stop();
        std::printf("cycle %d\n", cycle);
        std::fflush(stdout);
    }
    voice.cancel();
    speaker.stop();
    runFor(100);
    std::printf("done: %d cycles in %.1f s, %d replies spoken to the end, %d listening results\n", cycles,
                double(clock.elapsed()) / 1000, spoken, heard);
    return 0;
}
