// The minutes list over 1,000 records of about 5 KB: the first show of the
// page, and one search keystroke (filter, regroup, relayout), each up to a
// painted window.
#include <benchmark/benchmark.h>

#include "../../tests/Vellora/Notes/support/NotesRig.h"
#include "Notes/NotesView.h"
#include "Support/SearchField.h"

#include "QtBenchMain.h"
#include <QApplication>

using namespace vellora;

namespace {

constexpr int recordCount = 1000;

// The rig's store, filled on disk first and then read afresh, as at start.
struct Library : test::NotesRig {
    Library()
    {
        const NoteRepository repo(root);
        const QDateTime start = QDateTime::currentDateTime();
        QString paragraph;
        while (paragraph.size() < 1700) // about 5 KB of UTF-8
            paragraph += QStringLiteral("讨论了交付节奏、人员安排和测试环境，确认下周提测。");
        for (int i = 0; i < recordCount; ++i) {
            const QString title = QStringLiteral("会议 %1").arg(i)
                + (i % 97 == 0 ? QStringLiteral(" Q3 规划") : QString());
            repo.create(title, start.addSecs(-3600 * 7 * i), std::nullopt,
                        QStringLiteral("# ") + title + QStringLiteral("\n\n") + paragraph
                            + QStringLiteral("\n\n- [ ] 跟进\n"));
        }
        notes->changeRoot(sandbox.folder(QStringLiteral("elsewhere")), false);
        notes->changeRoot(root, false);
    }
};

Library &library()
{
    static Library lib;
    return lib;
}

void BM_FirstShow(benchmark::State &state)
{
    Library &lib = library();
    for (auto _ : state) {
        NotesView view(lib.services->navigation, *lib.calendar, *lib.notes);
        view.resize(960, 800);
        view.show();
        QCoreApplication::processEvents();
        view.repaint();
        benchmark::DoNotOptimize(view.visibleCards().size());
    }
}
BENCHMARK(BM_FirstShow)->Unit(benchmark::kMillisecond);

void BM_SearchKeystroke(benchmark::State &state)
{
    Library &lib = library();
    NotesView view(lib.services->navigation, *lib.calendar, *lib.notes);
    view.resize(960, 800);
    view.show();
    QCoreApplication::processEvents();
    view.repaint();
    // Alternates a narrow and a wide result, so every keystroke regroups and
    // moves cards; typed into the field as a user would.
    bool narrow = false;
    for (auto _ : state) {
        narrow = !narrow;
        view.searchField()->setText(narrow ? QStringLiteral("q3") : QStringLiteral("会议"));
        QCoreApplication::processEvents();
        view.repaint();
        benchmark::DoNotOptimize(view.visibleCards().size());
    }
    state.counters["cards"] = double(view.visibleCards().size());
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runWidgetBenchmarks(argc, argv);
}
