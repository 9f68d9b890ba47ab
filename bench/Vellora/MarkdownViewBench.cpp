// The reading mode of a long record: parse, lay out and paint the first
// screen of a 1 MB note at 780 points.
#include "Writing/MarkdownView.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <memory>

#include <benchmark/benchmark.h>
#include "QtBenchMain.h"

using namespace vellora;

namespace {

QString oneMegabyteNote()
{
    const QString section = QStringLiteral(
        "## 第 %1 次评审\n"
        "\n"
        "> 时间：今天 14:00 – 15:00，地点：3 号会议室\n"
        "\n"
        "会议讨论了**范围**、*节奏*和 `原始文件` 的保存，详见 [记录](https://example.com/%1)。"
        "这一段写得长一些，好让排版真正换行：新版首页的信息架构、会议纪要功能的上线节奏、录音转写是否放进下一个版本。\n"
        "\n"
        "1. 新版首页的信息架构\n"
        "2. 会议纪要功能的**范围**和上线节奏\n"
        "   - 今天、过去 7 天、过去 30 天\n"
        "- [x] 整理评审意见\n"
        "- [ ] 输出交互稿 v2\n"
        "\n"
        "| 事项 | 负责人 | 截止 |\n"
        "| :--- | :---: | ---: |\n"
        "| 交互稿 | 设计师 | 周三 |\n"
        "\n"
        "```swift\n"
        "let root = \"~/Vellora/会议纪要\"\n"
        "```\n"
        "\n");
    QString note;
    qsizetype bytes = 0;
    // Counts UTF-8 bytes, since a QString's size is in UTF-16 units and a Chinese character is one
    // unit but three bytes. Whole sections are added, so the note ends up to one section over 1
    // MB.
    for (int i = 0; bytes < 1024 * 1024; ++i) {
        // Fills every %1 with the same number, so both the heading and the link differ from
        // section to section.
        const QString part = section.arg(i);
        bytes += part.toUtf8().size();
        note += part;
    }
    return note;
}

void BM_OpenLongNote(benchmark::State &state)
{
    const QString note = oneMegabyteNote();
    MDContext ctx;
    ctx.resolve = [](const QString &) { return std::nullopt; };
    // Allocated once outside the loop, so its cost is not timed; each run paints over the last.
    QImage screen(780, 900, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        auto view = std::make_unique<MarkdownView>(note, ctx);
        view->resize(780, 900);
        const int height = view->heightForWidth(780);
        {
            QPainter painter(&screen);
            // The region limits painting to the first 900 points, however tall the note is.
            view->render(&painter, QPoint(), QRegion(0, 0, 780, 900));
        }
        benchmark::DoNotOptimize(height);
        // Closing the note is not part of opening it.
        state.PauseTiming();
        // Destroyed by hand while the clock is stopped; left to the end of the scope, the view
        // would be torn down in timed code.
        view.reset();
        state.ResumeTiming();
    }
    state.counters["bytes"] = double(note.toUtf8().size());
}
BENCHMARK(BM_OpenLongNote)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    return runWidgetBenchmarks(argc, argv);
}
