/*
 * Seeds a temporary demo library, looks up the record with the sample title and exports it as a
 * PDF, waiting in a local event loop until the exporter reports back.
 */
#include "App/Developer/NotePDFSample.h"

#include "Writing/NotePDFExporter.h"
#include "Notes/NoteStore.h"
#include "App/Developer/DemoNotes.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

namespace vellora::NotePDFSample {

int run(const QString &path)
{
    // Declared before the store, so the folder outlives it.
    QTemporaryDir demo;
    if (!demo.isValid())
        return 1;
    std::unique_ptr<NoteStore> store = DemoNotes::seed(demo.path());
    std::optional<MeetingNote> sample;
    for (const MeetingNote &note : store->notes())
        if (note.meta.title == sampleTitle) {
            sample = note;
            break;
        }
    if (!sample)
        return 1;

    const QString target = QFileInfo(path).absoluteFilePath();
    QEventLoop loop;
    // The callback refers to loop and target on this stack frame, so run stays in the loop until
    // it has been called.
    NotePDFExporter::exportNote(*sample, store->resolver(sample->id), store.get(), target, store.get(), [&](std::optional<QString> error) {
        const QString line = error ? QStringLiteral("失败：") + *error : QStringLiteral("pdf -> ") + target;
        std::fputs((line + u'\n').toUtf8().constData(), stdout);
        std::fflush(stdout);
        loop.quit();
    });
    loop.exec();
    return 0;
}

} // namespace vellora::NotePDFSample
