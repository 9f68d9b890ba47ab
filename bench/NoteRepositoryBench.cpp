// The minutes list reads every note folder at start and after a folder
// change; a save runs after each pause in typing.

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QTemporaryDir>

#include "records/NoteRepository.h"

using namespace halvero;

namespace {

constexpr int noteCount = 1000;

QString fiveKilobyteNote(int n)
{
    QString text = QStringLiteral("# 周会 %1\n\n> 时间：周五 14:00 地点：A座\n\n").arg(n);
    // Measures UTF-8 bytes and stops at the first line that reaches 5,120. Both %1 in the line
    // take the same number, so each picture name is unique within the note.
    for (int line = 0; text.toUtf8().size() < 5 * 1024; ++line)
        text += QStringLiteral("- [ ] 第 %1 项：整理预算表并发给财务（负责人：王）![图](assets/p%1.png)\n").arg(line);
    return text;
}

// The order of members matters: repo is built from the path of dir, so dir must come first.
// Destruction runs backwards, so the folder is removed last.
struct Fixture {
    QTemporaryDir dir;
    NoteRepository repo{dir.path()};
    MeetingNote sample;

    Fixture()
    {
        const QDateTime start = QDateTime::currentDateTimeUtc();
        for (int n = 0; n < noteCount; ++n) {
            MeetingNote note = repo.create(QStringLiteral("周会 %1").arg(n), start.addDays(-n));
            note.markdown = fiveKilobyteNote(n);
            note.meta.tags = {QStringLiteral("周会"), QStringLiteral("产品")};
            repo.addAttachment(QByteArray("png"), QStringLiteral("p.png"), note);
            repo.save(note);
            if (n == 0)
                sample = note;
        }
    }
};

Fixture &fixture()
{
    // The thousand notes are written on the first call only, outside the timed loops, and both
    // benchmarks then work on the same folder.
    static Fixture f;
    return f;
}

void BM_LoadAll(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        const QList<MeetingNote> notes = f.repo.loadAll();
        if (notes.size() != noteCount)
            state.SkipWithError("not every note was read");
        benchmark::DoNotOptimize(notes);
    }
}
BENCHMARK(BM_LoadAll)->Unit(benchmark::kMillisecond);

void BM_Save(benchmark::State &state)
{
    Fixture &f = fixture();
    MeetingNote note = f.sample;
    int edit = 0;
    for (auto _ : state) {
        // Changes the text before each save, so no two successive saves carry the same content.
        // The note grows by one character a round.
        note.markdown += QString::number(++edit % 10);
        f.repo.save(note);
    }
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
