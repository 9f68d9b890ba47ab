// Printing a long record: a 20-page minutes record with tables, lists and
// two pictures, from the record to the finished PDF file. Then free notes
// whose blocks are many pages tall, and one with web pictures on servers
// that never answer. Each run also reports the longest time the main thread
// went without turning its event loop ("stall_ms").
#include "Writing/NotePDFExporter.h"
#include "Platform/RemoteImageLoader.h"
#include "Notes/NoteStore.h"
#include "App/Developer/DemoNotes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include "QtBenchMain.h"

using namespace vellora;

namespace {

QString longBody(const QString &picture)
{
    const QString section = QStringLiteral(
        "## 第 %1 项议题\n"
        "\n"
        "会议讨论了**范围**、*节奏*和 `原始文件` 的保存。这一段写得长一些，好让排版真正换行："
        "新版首页的信息架构、会议纪要功能的上线节奏、录音转写是否放进下一个版本。\n"
        "\n"
        "1. 新版首页的信息架构\n"
        "2. 会议纪要功能的范围和上线节奏\n"
        "   - 今天、过去 7 天、过去 30 天\n"
        "- [x] 整理评审意见\n"
        "- [ ] 输出交互稿 v2\n"
        "\n"
        "| 事项 | 负责人 | 截止 |\n"
        "| :--- | :---: | ---: |\n"
        "| 交互稿 | 设计师 | 周三 |\n"
        "| 存储方案 | 工程师 | 周五 |\n"
        "\n");
    QString body = QStringLiteral("# 长纪要\n\n");
    for (int i = 0; i < 34; ++i) {
        body += section.arg(i + 1);
        if (i == 10 || i == 25)
            body += QStringLiteral("![白板](%1)\n\n").arg(picture);
    }
    return body;
}

void BM_ExportTwentyPages(benchmark::State &state)
{
    QTemporaryDir dir;
    QSettings preferences(dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
    NoteStore::Environment env;
    env.preferences = &preferences;
    env.durations = [](const QString &, QObject *, std::function<void(std::optional<double>)>) {};
    NoteStore store(dir.filePath(QStringLiteral("minutes")), env);
    auto note = store.create(QStringLiteral("长纪要"), QDateTime::currentDateTime());
    const QImage whiteboard = QImage::fromData(DemoNotes::whiteboard().value_or(QByteArray()));
    const auto image = store.addImage(whiteboard, note->id);
    store.update(note->id, false, [&](MeetingNote &n) { n.markdown = longBody(image ? image->path() : QString()); });
    const MeetingNote record = *store.note(note->id);
    const QString pdf = dir.filePath(QStringLiteral("long.pdf"));
    for (auto _ : state) {
        QEventLoop loop;
        NotePDFExporter::exportNote(record, store.resolver(record.id), &store, pdf, &store, [&](std::optional<QString>) { loop.quit(); });
        loop.exec();
    }
    QFile written(pdf);
    written.open(QIODevice::ReadOnly);
    const QByteArray bytes = written.readAll();
    state.counters["bytes"] = double(bytes.size());
    state.counters["pages"] = double(bytes.count("/Type /Page"))
                              - double(bytes.count("/Type /Pages"));
}
BENCHMARK(BM_ExportTwentyPages)->Unit(benchmark::kMillisecond)->Iterations(5);

// Exports a free note and measures the main thread's longest pause meanwhile.
void exportFreeNote(benchmark::State &state, const QString &markdown)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("free.pdf"));
    double stall = 0;
    for (auto _ : state) {
        QObject context;
        QEventLoop loop;
        QElapsedTimer since;
        since.start();
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            stall = std::max(stall, double(since.restart()));
        });
        tick.start(5);
        NotePDFExporter::exportMarkdown(markdown, QStringLiteral("长块"), {}, pdf, &context,
                                        [&](std::optional<QString>) { loop.quit(); });
        loop.exec();
        // An export that ends inside one long callback leaves no tick after it.
        stall = std::max(stall, double(since.elapsed()));
    }
    state.counters["stall_ms"] = stall;
    state.counters["bytes"] = double(QFileInfo(pdf).size());
}

void BM_TallCodeBlock(benchmark::State &state)
{
    QString code = QStringLiteral("```\n");
    for (int i = 0; i < state.range(0); ++i)
        code += QStringLiteral("line %1 of the code block\n").arg(i);
    exportFreeNote(state, code + QStringLiteral("```"));
}
BENCHMARK(BM_TallCodeBlock)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TallQuote(benchmark::State &state)
{
    QString quote;
    for (int i = 0; i < state.range(0); ++i)
        quote += QStringLiteral("> 引用第 %1 行\n>\n").arg(i);
    exportFreeNote(state, quote);
}
BENCHMARK(BM_TallQuote)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LargeNote(benchmark::State &state)
{
    // An ordinary note of about 10 MB: paragraphs, lists and headings.
    const QString section = QStringLiteral(
        "## 第 %1 节\n\n会议讨论了**范围**、*节奏*和 `原始文件` 的保存，新版首页的信息架构与上线节奏。\n\n"
        "- 今天、过去 7 天、过去 30 天\n- 纪要支持 Markdown、图片和录音\n\n");
    QString note;
    for (int i = 0; note.size() * 2 < 10 * 1000 * 1000; ++i)
        note += section.arg(i);
    exportFreeNote(state, note);
}
BENCHMARK(BM_LargeNote)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SilentWebPictures(benchmark::State &state)
{
    QTcpServer silent;
    silent.listen(QHostAddress::LocalHost);
    RemoteImageLoader::shared().setHostRule([](const QHostAddress &) { return true; });
    QString markdown;
    for (int i = 0; i < state.range(0); ++i)
        markdown += QStringLiteral("![图](http://127.0.0.1:%1/%2.png)\n\n").arg(silent.serverPort()).arg(i);
    exportFreeNote(state, markdown);
}
BENCHMARK(BM_SilentWebPictures)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return runWidgetBenchmarks(argc, argv);
}
