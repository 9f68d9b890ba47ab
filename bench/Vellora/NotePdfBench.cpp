// Printing a long record: a 20-page minutes record with tables, lists and
// two pictures, from the record to the finished PDF file. Then free notes
// whose blocks are many pages tall, one with web pictures on servers that
// never answer, and notes of many large photographs. Each run also reports
// the longest time the main thread went without turning its event loop
// ("stall_ms") and the process's peak resident memory during the export
// ("peak_MB").
//
// The photographs take a while to make: they are kept in the folder that
// VELLORA_BENCH_PICTURES names, when it is set, so that runs of two builds
// print the same files. VELLORA_BENCH_KEEP names a folder that receives each
// free note's PDF, to compare how two builds print.
#include "Writing/NotePDFExporter.h"
#include "Platform/RemoteImageLoader.h"
#include "Notes/NoteStore.h"
#include "App/Developer/DemoNotes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QRegularExpression>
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

// The process's peak resident memory since it was last reset, in bytes.
qint64 peakResident()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpressionMatch match
        = QRegularExpression(QStringLiteral("VmHWM:\\s*(\\d+) kB")).match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toLongLong() * 1024 : -1;
}

void resetPeakResident()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// Exports a free note and measures the main thread's longest pause meanwhile.
void exportFreeNote(benchmark::State &state, const QString &markdown, NotePDFExporter::Resolve resolve = {},
                    const QString &keepAs = QStringLiteral("free"))
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("free.pdf"));
    double stall = 0;
    resetPeakResident();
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
        NotePDFExporter::exportMarkdown(markdown, QStringLiteral("长块"), resolve, pdf, &context,
                                        [&](std::optional<QString>) { loop.quit(); });
        loop.exec();
        // An export that ends inside one long callback leaves no tick after it.
        stall = std::max(stall, double(since.elapsed()));
    }
    state.counters["stall_ms"] = stall;
    state.counters["peak_MB"] = double(peakResident()) / (1 << 20);
    state.counters["bytes"] = double(QFileInfo(pdf).size());
    if (const QString keep = qEnvironmentVariable("VELLORA_BENCH_KEEP"); !keep.isEmpty()) {
        QDir().mkpath(keep);
        QFile::remove(QDir(keep).filePath(keepAs + QStringLiteral(".pdf")));
        QFile::copy(pdf, QDir(keep).filePath(keepAs + QStringLiteral(".pdf")));
    }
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

// A photograph-like picture, different for every index: a gradient, shapes
// and grain, so that it neither compresses to nothing nor decodes trivially.
QImage photograph(int index, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(quint32(index * 7919 + size.width()));
    {
        QPainter painter(&image);
        QLinearGradient sky(0, 0, size.width(), size.height());
        sky.setColorAt(0, QColor::fromHsv((index * 37) % 360, 120, 230));
        sky.setColorAt(1, QColor::fromHsv((index * 37 + 150) % 360, 200, 90));
        painter.fillRect(image.rect(), sky);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        for (int i = 0; i < 300; ++i) {
            painter.setBrush(QColor::fromHsv(random.bounded(360), random.bounded(40, 255), random.bounded(40, 255),
                                             random.bounded(60, 220)));
            const int side = random.bounded(size.width() / 40, size.width() / 6);
            painter.drawEllipse(random.bounded(size.width()), random.bounded(size.height()), side,
                                side * random.bounded(50, 150) / 100);
        }
    }
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int grain = int(random.generate() & 15) - 8;
            const QRgb p = line[x];
            line[x] = qRgb(qBound(0, qRed(p) + grain, 255), qBound(0, qGreen(p) + grain, 255),
                           qBound(0, qBlue(p) + grain, 255));
        }
    }
    return image;
}

// A free note of `count` distinct photographs of the size, each made once.
void exportPhotographs(benchmark::State &state, QSize size)
{
    QTemporaryDir scratch;
    QString folder = qEnvironmentVariable("VELLORA_BENCH_PICTURES");
    if (folder.isEmpty())
        folder = scratch.path();
    QDir().mkpath(folder);
    QString markdown;
    for (int i = 0; i < state.range(0); ++i) {
        const QString path = QDir(folder).filePath(
            QStringLiteral("photo-%1x%2-%3.jpg").arg(size.width()).arg(size.height()).arg(i));
        if (!QFileInfo::exists(path) && !photograph(i, size).save(path, "JPEG", 90)) {
            state.SkipWithError("cannot write the photographs");
            return;
        }
        markdown += QStringLiteral("![照片 %1](%2)\n\n").arg(i).arg(path);
    }
    exportFreeNote(
        state, markdown, [](const QString &source) -> std::optional<QUrl> { return QUrl::fromLocalFile(source); },
        QStringLiteral("photos-%1x%2-%3").arg(size.width()).arg(size.height()).arg(state.range(0)));
}

void BM_HugePictures(benchmark::State &state)
{
    exportPhotographs(state, QSize(8000, 8000));
}
BENCHMARK(BM_HugePictures)->Arg(3)->Arg(6)->Arg(12)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PhonePhotos(benchmark::State &state)
{
    exportPhotographs(state, QSize(4000, 3000));
}
BENCHMARK(BM_PhonePhotos)->Arg(30)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return runWidgetBenchmarks(argc, argv);
}
