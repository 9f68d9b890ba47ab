/*
 * Drives the widgets that show a note's attachments with simulated clicks, drags and keys, then
 * checks their texts, positions and callbacks. Audio rows read their state from an AudioPlayer
 * handed to them, so these tests move a fake playback (load, advance, fail, reachEnd) and then
 * look at the row. File and image tests install a FakeWorkspace before the first click and read
 * back which URLs were opened or revealed. The last test puts the rows on one page and saves it as
 * a picture in light and in dark.
 */
#include "Writing/AudioPlayer.h"
#include "Writing/AudioRow.h"
#include "Writing/FileMenu.h"
#include "Notes/FileRow.h"
#include "Writing/ImageCache.h"
#include "Writing/ImageLightbox.h"
#include "Notes/ImageThumb.h"
#include "Writing/Scrubber.h"
#include "Support/IconButton.h"
#include "Platform/FakeMediaPlayback.h"
#include "Platform/FakeWorkspace.h"
#include "Support/Appearance.h"
#include "RendererSample.h"

#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace vellora;
using namespace halvero;
using namespace Qt::StringLiterals;

namespace {

// The default size reads as 2.3 MB, since units are decimal. Passing nullopt stands for a
// recording whose length was not stored.
NoteAttachment recording(std::optional<double> duration, qint64 bytes = 2345678)
{
    NoteAttachment a;
    a.file = u"rec.m4a"_s;
    a.kind = AttachmentKind::audio;
    a.originalName = u"评审录音.m4a"_s;
    a.bytes = bytes;
    a.duration = duration;
    return a;
}

// No test creates this file: the length comes from the fake's load(), and the URL serves to tell
// which recording is current.
const QUrl recordingUrl = QUrl::fromLocalFile(u"/tmp/record/assets/rec.m4a"_s);

} // namespace

class AttachmentRowsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test, also when a failed check has returned early. The fake workspace is a
    // local of its test and already destroyed by then, so the shared pointer must be cleared
    // before the next test.
    void cleanup()
    {
        Workspace::setShared(nullptr);
        Motion::setReduced(false);
    }
    void audioRowTexts();
    void seekBarStartsAnotherRecordingFromZero();
    void endedRecordingShowsPositionZero();
    void fileRowAndMenu();
    void thumbAndLightbox();
    void renderRows();
};

void AttachmentRowsTest::audioRowTexts()
{
    FakeMediaPlaybackFactory fakes;
    // Declared after the factory and before the rows, so it is destroyed after the rows that hold
    // a plain pointer to it.
    AudioPlayer player(fakes.factory());
    AudioRow stored(recording(125), recordingUrl, {}, nullptr, &player);
    AudioRow unknown(recording(std::nullopt, 0), QUrl::fromLocalFile(u"/tmp/b.m4a"_s), {}, nullptr, &player);
    // 125 seconds are 2 minutes 5 seconds. Without a stored length, as in the next check, the size
    // stands alone.
    QCOMPARE(stored.timeText(), u"2分5秒 · 2.3 MB"_s);
    QCOMPARE(unknown.timeText(), u"0 字节"_s);
    QCOMPARE(stored.playButton()->toolTip(), u"播放"_s);

    QTest::mouseClick(stored.playButton(), Qt::LeftButton);
    QCOMPARE(stored.timeText(), u"00:00 / 02:05"_s); // the stored length until the file reports its own
    // One second more than the stored 125, so the text shows which length is in use; 63 of 126
    // then gives a progress of exactly 0.5.
    fakes.last()->load(126);
    fakes.last()->advance(63);
    player.publishPosition();
    QCOMPARE(stored.timeText(), u"01:03 / 02:06"_s);
    QCOMPARE(stored.playSymbol(), u"pause.fill"_s);
    QCOMPARE(stored.playButton()->toolTip(), u"暂停"_s);
    QCOMPARE(stored.scrubber()->progress(), 0.5);

    fakes.last()->fail(u"找不到声音输出"_s); // an unplayable file says why and is not "playing"
    QCOMPARE(stored.timeText(), u"找不到声音输出"_s);
    QCOMPARE(stored.playSymbol(), u"play.fill"_s);
    QCOMPARE(stored.scrubber()->progress(), 0.0);
}

void AttachmentRowsTest::seekBarStartsAnotherRecordingFromZero()
{
    FakeMediaPlaybackFactory fakes;
    AudioPlayer player(fakes.factory());
    AudioRow row(recording(100), recordingUrl, {}, nullptr, &player);
    row.resize(400, row.sizeHint().height());
    Scrubber *bar = row.scrubber();
    const QPoint middle(bar->width() / 2, 6);
    // Nothing is loaded yet, so a click at half the bar starts the recording at 0 instead of
    // seeking to the middle.
    QTest::mouseClick(bar, Qt::LeftButton, {}, middle);
    QVERIFY(player.isCurrent(recordingUrl));
    QCOMPARE(player.time(), 0.0);
    fakes.last()->load(100);

    QTest::mouseClick(row.playButton(), Qt::LeftButton); // paused
    // Now the recording is current: half of 100 seconds is 50, and seeking while paused must not
    // resume playback.
    QTest::mouseClick(bar, Qt::LeftButton, {}, middle);
    QCOMPARE(player.time(), 50.0);
    QVERIFY(!player.playing());

    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(10, 6));
    // Built by hand to carry a held left button and a point 80 pixels past the right end, which
    // must clamp to the full 100 seconds. The move to -30 belongs to the same press and clamps to
    // 0.
    QMouseEvent drag(QEvent::MouseMove, QPointF(bar->width() + 80, 6), bar->mapToGlobal(QPointF(bar->width() + 80, 6)),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(bar, &drag);
    QCOMPARE(player.time(), 100.0);
    QMouseEvent back(QEvent::MouseMove, QPointF(-30, 6), bar->mapToGlobal(QPointF(-30, 6)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(bar, &back);
    QCOMPARE(player.time(), 0.0);
}

void AttachmentRowsTest::endedRecordingShowsPositionZero()
{
    FakeMediaPlaybackFactory fakes;
    AudioPlayer player(fakes.factory());
    AudioRow row(recording(60), recordingUrl, {}, nullptr, &player);
    // Started through the player, not the row's button: the row must follow on its own because the
    // URL matches.
    player.toggle(recordingUrl);
    fakes.last()->load(60);
    fakes.last()->reachEnd();
    QCOMPARE(row.timeText(), u"00:00 / 01:00"_s);
    QCOMPARE(row.playSymbol(), u"play.fill"_s);
    QCOMPARE(row.progress(), 0.0);
}

void AttachmentRowsTest::fileRowAndMenu()
{
    FakeWorkspace workspace;
    Workspace::setShared(&workspace);
    QTemporaryDir dir;
    const QUrl url = QUrl::fromLocalFile(dir.filePath(u"报价单.pdf"_s));
    NoteAttachment file;
    file.originalName = u"报价单.pdf"_s;
    file.bytes = 0;
    int removed = 0;
    FileRow row(file, url, [&] { ++removed; });
    row.resize(400, row.sizeHint().height());
    QTest::mouseClick(row.openButton(), Qt::LeftButton);
    // A double click also delivers ordinary presses, yet the row may open the file only once for
    // it, giving two entries with the button's click.
    QTest::mouseDClick(&row, Qt::LeftButton, {}, QPoint(60, 10));
    QCOMPARE(workspace.opened, (QList<QUrl>{url, url}));
    QVERIFY(!FileRow::iconFor(url.toLocalFile()).isNull());

    QMenu *menu = fileMenu(url, [&] { ++removed; }, &row);
    QStringList texts;
    for (QAction *action : menu->actions())
        texts << (action->isSeparator() ? u"—"_s : action->text());
    QCOMPARE(texts, (QStringList{u"打开"_s, u"在文件管理器中显示"_s, u"—"_s, u"移到废纸篓"_s}));
    // The separator counts as an entry, so revealing is index 1 and removing is index 3.
    menu->actions()[1]->trigger();
    QCOMPARE(workspace.revealed, QList<QList<QUrl>>{{url}});
    menu->actions()[3]->trigger();
    QCOMPARE(removed, 1); // at once, nothing asked
    delete menu;
}

void AttachmentRowsTest::thumbAndLightbox()
{
    FakeWorkspace workspace;
    Workspace::setShared(&workspace);
    Motion::setReduced(true);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"白板.png"_s);
    // Smaller than the 900 by 600 window, so an enlarged picture would show up in the size check.
    testing::whiteboard(300, 150).save(path);
    const QUrl url = QUrl::fromLocalFile(path);
    int opened = 0;
    ImageThumb thumb(url, [&] { ++opened; }, {});
    QTest::mouseClick(&thumb, Qt::LeftButton, {}, QPoint(50, 40));
    QCOMPARE(opened, 1);

    QWidget window;
    window.resize(900, 600);
    int closed = 0;
    auto *box = new ImageLightbox(url, [&] { ++closed; }, &window);
    // The picture is decoded off the window's thread and shown when it arrives.
    QTRY_COMPARE(box->pictureRect().size(), QSizeF(300, 150)); // never enlarged
    QTest::mouseClick(box, Qt::LeftButton, {}, box->openButtonRect().center().toPoint());
    QCOMPARE(workspace.opened, QList<QUrl>{url});
    QCOMPARE(closed, 0); // opening leaves the viewer open
    QTest::mouseClick(box, Qt::LeftButton, {}, box->pictureRect().center().toPoint());
    QTRY_COMPARE(closed, 1);

    // With no file to decode the picture stays empty, but Escape must still close the viewer.
    auto *second = new ImageLightbox(QUrl::fromLocalFile(dir.filePath(u"gone.png"_s)), [&] { ++closed; }, &window);
    QVERIFY(second->pictureRect().isEmpty());
    QTest::keyClick(second, Qt::Key_Escape);
    QTRY_COMPARE(closed, 2);
}

void AttachmentRowsTest::renderRows()
{
    FakeMediaPlaybackFactory fakes;
    AudioPlayer player(fakes.factory());
    QTemporaryDir dir;
    const QString picture = dir.filePath(u"白板.png"_s);
    testing::whiteboard().save(picture);
    // Decoded up front, as a page shown a second time finds it: the render
    // is taken without waiting for the decode.
    QVERIFY(!ImageCache::image(QUrl::fromLocalFile(picture)).isNull());
    NoteAttachment pdf;
    pdf.originalName = u"评审材料（终版）.pdf"_s;
    pdf.bytes = 1234567;
    for (const bool dark : {false, true}) {
        Appearance::setOverride(dark);
        QWidget page;
        auto *column = new QVBoxLayout(&page);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(10);
        column->addWidget(new AudioRow(recording(2192), recordingUrl, {}, &page, &player));
        // Has a different URL from the row above, so it stays idle while that one plays and the
        // picture shows both states.
        column->addWidget(new AudioRow(recording(std::nullopt, 830000), QUrl::fromLocalFile(u"/tmp/x.m4a"_s), {},
                                       &page, &player));
        column->addWidget(new FileRow(pdf, QUrl::fromLocalFile(dir.filePath(u"a.pdf"_s)), {}, &page));
        auto *thumbs = new QHBoxLayout;
        thumbs->addWidget(new ImageThumb(QUrl::fromLocalFile(picture), {}, {}, &page));
        thumbs->addWidget(new ImageThumb(QUrl::fromLocalFile(dir.filePath(u"gone.png"_s)), {}, {}, &page));
        thumbs->addStretch();
        column->addLayout(thumbs);
        player.toggle(recordingUrl);
        fakes.last()->load(2192);
        fakes.last()->advance(700);
        player.publishPosition();
        page.resize(560, page.sizeHint().height());
        page.show();
        QCoreApplication::processEvents();
        testing::saveRender(page, dark ? u"attachments-dark"_s : u"attachments-light"_s);
        // The player outlives the page. Without this stop, the toggle in the dark pass would meet
        // a recording that is already current and pause it.
        player.stop();
    }
    // cleanup() does not reset this override, so it is lifted here.
    Appearance::setOverride(std::nullopt);
}

QTEST_MAIN(AttachmentRowsTest)
#include "AttachmentRowsTest.moc"
