/*
 * Drives a composer widget through typing, speaking, silence and screenshots. The cases build a
 * rig, a store, a recorder and then the composer on top of the last two, so the locals are torn
 * down in the opposite order. Input goes in at the widget, the recorder or the voice target, and
 * results are read from the store, the recordings folder and the composer's own state. Filing an
 * idea finishes in the event loop, so the cases wait for it. The voice router and the appearance
 * override are shared by the whole process and have to be put back.
 */
#include "InspirationsRig.h"

#include "Inspirations/InspirationComposer.h"
#include "Platform/CommandRecognizer.h"
#include "Platform/SyntheticAudioCapture.h"
#include "Services/InspirationRecorder.h"
#include "Services/VoiceRouter.h"
#include "Support/AppButton.h"
#include "Support/Appearance.h"

#include <QMenu>
#include <QPlainTextEdit>
#include <QtTest>

#include <cmath>

using namespace Qt::StringLiterals;
using namespace vellora;
using namespace vellora::test;

namespace {

QString scriptPath()
{
    return QStringLiteral(QT_TESTCASE_SOURCEDIR "/Vellora/Services/scripted-recognizer");
}

// The real recorder: a synthetic microphone playing a 440 Hz tone, the
// scripted recogniser program saying "下周五下午两点开会" and real timers.
std::unique_ptr<InspirationRecorder> realRecorder(const QString &script = u"words"_s)
{
    auto mic = std::make_unique<SyntheticAudioCapture>(AudioFormat{48000, 1});
    mic->setInterval(std::chrono::milliseconds(5));
    // The block index times the block length gives the absolute sample position, which keeps the
    // sine's phase continuous between blocks: with 240 frames, block 2 starts at sample 480. This
    // relies on blocks of equal length.
    mic->setGenerator([](qint64 index, const AudioFormat &format, int frames) {
        std::vector<float> samples(static_cast<size_t>(frames), 0.0f);
        for (int i = 0; i < frames; ++i)
            samples[size_t(i)] = 0.4f
                * float(std::sin(2 * M_PI * 440 * double(index * frames + i) / format.sampleRate));
        return samples;
    });
    // The microphone moves into the recorder here, so its interval and generator have to be set
    // before this point.
    return std::make_unique<InspirationRecorder>(
        180,
        InspirationRecorder::Backends{std::make_unique<CommandRecognizer>(QStringList{scriptPath(), script}),
                                      std::move(mic),
                                      std::make_unique<QtTimerSource>(),
                                      {},
                                      [] { return true; },
                                      {}});
}

// Matches the whole title exactly and returns null when the menu has no such entry, so callers
// that trigger the result must pass a title the menu really holds.
QAction *menuItem(InspirationComposer &composer, const QString &title)
{
    for (QAction *action : composer.categoryMenu()->actions())
        if (action->text() == title)
            return action;
    return nullptr;
}

// Paints at double resolution: a 720 by 130 widget becomes a 1440 by 260 image. DrawChildren
// without the window background flag lets the filled colour show through. QVERIFY returns from
// this helper alone, so after a failed save the calling case is marked failed but runs on.
void render(QWidget &widget, const QString &name)
{
    const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(u"inspirations"_s);
    QDir().mkpath(folder);
    QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Appearance::isDark() ? QColor(0x1C2321) : QColor(0xF4FAF7));
    widget.render(&image, {}, {}, QWidget::DrawChildren);
    QVERIFY(image.save(folder + u'/' + name));
}

} // namespace

class InspirationComposerTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_cache;

    // Asked for at each use instead of being kept in a member, because the cache variable is not
    // set until initTestCase has run.
    QString recordings() const { return InspirationRecorder::recordingsFolder(); }

private slots:
    void initTestCase()
    {
        QVERIFY(QFileInfo::exists(scriptPath()));
        // Keeps cache files of this run in a temporary folder that goes away with the test object,
        // so the checks for an empty recordings folder do not meet files from elsewhere.
        qputenv("XDG_CACHE_HOME", m_cache.path().toUtf8());
    }

    void typing()
    {
        InspirationsRig rig;
        rig.offline();
        auto store = rig.makeStore();
        auto recorder = realRecorder();
        InspirationComposer composer(*store, *recorder);
        composer.resize(720, 130);
        composer.show();

        // Blanks do not count as typed text, and Return on them must not store an idea.
        QTest::keyClicks(composer.field(), u"  "_s);
        QVERIFY(!composer.isTyped());
        QTest::keyClick(composer.field(), Qt::Key_Return);
        QVERIFY(store->items().isEmpty());

        auto *chip = composer.suggestionRow()->findChildren<QAbstractButton *>().at(1);
        QTest::mouseClick(chip, Qt::LeftButton);
        QCOMPARE(composer.text(), u"今天读到一句话"_s);
        QVERIFY(composer.isTyped());
        QCOMPARE(composer.micButton()->toolTip(), u"记录（回车）"_s);
        // With words in the field this button submits them; with an empty field the same click
        // starts a recording, as speakingEndToEnd() does.
        QTest::mouseClick(composer.micButton(), Qt::LeftButton, {}, QPoint(19, 19));
        QVERIFY(composer.text().isEmpty());
        QVERIFY(composer.isOrganizing());
        QVERIFY(!composer.micButton()->isEnabled());
        // Typed while organising: the field is off and the words stay.
        composer.setText(u"还有一个"_s);
        // This submit must be refused without clearing the field. The single stored item checked
        // below shows that the second text never reached the store.
        composer.submitText();
        QCOMPARE(composer.text(), u"还有一个"_s);
        QVERIFY(QTest::qWaitFor([&] { return !composer.isOrganizing(); }));
        QCOMPARE(store->items().size(), 1);
        QCOMPARE(store->items().first().raw, u"今天读到一句话"_s);
        QCOMPARE(composer.text(), u"还有一个"_s);

        // No category chosen: the menu says so and "让 AI 归类" is checked.
        QCOMPARE(composer.menuLabel(), u"自动归类"_s);
        QVERIFY(menuItem(composer, u"让 AI 归类"_s));
        menuItem(composer, u"知识灵感"_s)->trigger();
        QCOMPARE(composer.menuLabel(), u"知识灵感"_s);
        // Deleted meanwhile: the choice goes with it.
        store->deleteCategory(u"knowledge"_s);
        QCOMPARE(composer.menuLabel(), u"自动归类"_s);
        // The id has to go as well as the label, or the next idea would carry the id of a deleted
        // category.
        QVERIFY(!composer.categoryID());
    }

    void speakingEndToEnd()
    {
        InspirationsRig rig;
        rig.offline();
        auto store = rig.makeStore();
        auto recorder = realRecorder();
        InspirationComposer composer(*store, *recorder);
        composer.resize(720, 130);
        composer.show();
        // Showing the composer puts one voice target on the shared stack. The hide at the end of
        // the case must take it off again.
        QCOMPARE(VoiceRouter::shared().stack.size(), 1);

        QTest::mouseClick(composer.micButton(), Qt::LeftButton, {}, QPoint(19, 19));
        QVERIFY(composer.isRecording());
        QVERIFY(composer.strip()->isVisible());
        QCOMPARE(composer.liveWords(), u"正在听，说完点右边结束"_s);
        // The suggestions fade out rather than vanish.
        QTRY_VERIFY_WITH_TIMEOUT(!composer.suggestionRow()->isVisible(), InspirationComposer::suggestionFadeMs + 500);
        QVERIFY(QTest::qWaitFor([&] { return recorder->transcript() == u"下周五下午两点开会"_s; }));
        QCOMPARE(composer.liveWords(), u"下周五下午两点开会"_s);
        // Keeps the tone running after the words have arrived, so that the recording is longer
        // than the 0.2 s checked below.
        QTest::qWait(300);
        QTest::mouseClick(composer.micButton(), Qt::LeftButton, {}, QPoint(19, 19));
        // Waits for both conditions: the idea has to be in the list and the organising state has
        // to be over before the composer is used again.
        QVERIFY(QTest::qWaitFor([&] { return store->items().size() == 1 && !store->organizing(); }));

        const Inspiration idea = store->items().first();
        // The final words, or the last partial ones when a busy machine keeps
        // the recogniser past the 1.5 s wait.
        QVERIFY(idea.raw.startsWith(u"下周五下午两点开会"_s));
        QCOMPARE(idea.organizedBy, u"离线整理"_s);
        QVERIFY(idea.audioFile);
        QFile audio(*store->repo().audioURL(*idea.audioFile));
        QVERIFY(audio.open(QIODevice::ReadOnly));
        // An MP4 file opens with a four-byte box size followed by the box type, so dropping the
        // first four of eight bytes leaves "ftyp".
        QCOMPARE(audio.read(8).mid(4), QByteArray("ftyp"));
        QVERIFY(audio.size() > 1000);
        QVERIFY(*idea.audioDuration > 0.2);
        // The recording has to be moved into the repository, not copied, so nothing may remain
        // here.
        QVERIFY(QDir(recordings()).entryList(QDir::Files).isEmpty());
        QVERIFY(!composer.hint());

        // Pinned to 工作灵感, switched to "让 AI 归类" while speaking: the pin holds.
        menuItem(composer, u"工作灵感"_s)->trigger();
        composer.toggleRecording();
        QVERIFY(QTest::qWaitFor([&] { return !recorder->transcript().isEmpty(); }));
        menuItem(composer, u"让 AI 归类"_s)->trigger();
        composer.toggleRecording();
        QVERIFY(QTest::qWaitFor([&] { return store->items().size() == 2 && !store->organizing(); }));
        // The newest idea comes first, so this is the second capture, filed under the category
        // that was set when its recording began.
        QCOMPARE(store->items().first().categoryID, u"work"_s);

        // "取消": no idea, no file, no hint.
        composer.toggleRecording();
        QVERIFY(QTest::qWaitFor([&] { return !recorder->transcript().isEmpty(); }));
        QTest::mouseClick(composer.cancelButton(), Qt::LeftButton);
        QVERIFY(!composer.isRecording());
        // Outlasts the 1.5 s wait for the recogniser's final words, so an idea or hint arriving
        // late from the cancelled recording would be caught by the checks below.
        QTest::qWait(1700);
        QCOMPARE(store->items().size(), 2);
        QVERIFY(QDir(recordings()).entryList(QDir::Files).isEmpty());
        QVERIFY(!composer.hint());

        composer.hide();
        QVERIFY(VoiceRouter::shared().stack.isEmpty());
    }

    void nothingHeardShowsAHint()
    {
        InspirationsRig rig;
        rig.offline();
        auto store = rig.makeStore();
        auto recorder = realRecorder(u"silent"_s);
        InspirationComposer composer(*store, *recorder);
        // Has to come before the router is used, since showing the composer is what registers the
        // target that top() returns.
        composer.show();
        // The voice target starts and stops like the button.
        VoiceRouter::shared().top()->begin();
        QVERIFY(composer.isRecording());
        QTest::qWait(100);
        VoiceRouter::shared().top()->end();
        // The hint is set some time after the recording ends, once the recogniser has had its
        // chance to deliver words.
        QVERIFY(QTest::qWaitFor([&] { return composer.hint().has_value(); }));
        QCOMPARE(*composer.hint(), u"没听清，再说一次"_s);
        QVERIFY(store->items().isEmpty());
        QVERIFY(QDir(recordings()).entryList(QDir::Files).isEmpty());
    }

    void pictures()
    {
        for (const bool dark : {false, true}) {
            InspirationsRig rig;
            // A model that never answers keeps the idea in organising.
            rig.model.server.response.behaviour = FakeModelServer::Behaviour::stall;
            auto store = rig.makeStore();
            // Set before the composer is built, so that it is created and painted in one
            // appearance throughout.
            Appearance::setOverride(dark);
            const QString look = dark ? u"dark"_s : u"light"_s;
            auto recorder = realRecorder();
            InspirationComposer composer(*store, *recorder);
            composer.resize(720, 130);
            composer.show();
            render(composer, u"composer-empty-"_s + look + u".png"_s);
            composer.setText(u"周末可以试试骑车去海边，顺便拍日落"_s);
            menuItem(composer, u"生活灵感"_s)->trigger();
            render(composer, u"composer-typed-"_s + look + u".png"_s);
            composer.setText(QString());
            // Levels for the waveform swing around 0.5 and stay between 0.05 and 0.95: the first
            // is 0.5, the third about 0.94.
            QList<float> levels;
            for (int i = 0; i < 28; ++i)
                levels.append(float(0.5 + 0.45 * std::sin(i * 0.7)));
            // Puts levels and words straight into the recorder, which makes the picture
            // independent of microphone and recogniser timing. The cancel below ends that state
            // before the organising picture.
            recorder->debugFill(levels, u"刚想到一个点子：把周报改成一页纸，只写结论和下周要别人帮忙的事"_s, 65);
            QTest::qWait(250); // the outline's turn to mint
            render(composer, u"composer-recording-"_s + look + u".png"_s);
            recorder->cancel();
            composer.setText(u"打到一半的字"_s);
            // Goes to the store directly, so the half-typed words stay in the field while the
            // stalled model keeps the composer organising.
            store->capture(u"周报改成一页纸"_s, std::nullopt, std::nullopt, std::nullopt, QDateTime::currentDateTime());
            QVERIFY(composer.isOrganizing());
            // Lets pending events be handled before the widget is painted.
            QCoreApplication::processEvents();
            render(composer, u"composer-organizing-"_s + look + u".png"_s);
        }
        // The override would otherwise outlive this case.
        Appearance::setOverride(std::nullopt);
    }
};

QTEST_MAIN(InspirationComposerTest)
#include "InspirationComposerTest.moc"
