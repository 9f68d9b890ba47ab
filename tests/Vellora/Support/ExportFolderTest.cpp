/*
 * Checks which folder ExportFolder::start() offers: the one last exported to while it exists, else
 * Documents, else home. Each row builds its own temporary home and preferences file, so rows do
 * not affect each other.
 */
#include "Support/ExportFolder.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace vellora;
using namespace Qt::StringLiterals;

class ExportFolderTest : public QObject {
    Q_OBJECT

private slots:
    void start_data();
    void start();
};

void ExportFolderTest::start_data()
{
    QTest::addColumn<QString>("remembered"); // relative to home; empty: never exported
    QTest::addColumn<bool>("rememberedExists");
    QTest::addColumn<bool>("documentsExist");
    QTest::addColumn<QString>("expected"); // relative to home; "." is home itself

    QTest::newRow("first export, no documents folder") << QString() << false << false << u"."_s;
    QTest::newRow("first export") << QString() << false << true << u"Documents"_s;
    QTest::newRow("last folder") << u"out/季度"_s << true << true << u"out/季度"_s;
    QTest::newRow("last folder gone") << u"out/季度"_s << false << true << u"Documents"_s;
    QTest::newRow("last folder gone, no documents") << u"out/季度"_s << false << false << u"."_s;
}

void ExportFolderTest::start()
{
    QFETCH(QString, remembered);
    QFETCH(bool, rememberedExists);
    QFETCH(bool, documentsExist);
    QFETCH(QString, expected);

    // A private home whose user folders are the defaults: Documents is ~/Documents.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    // An inherited XDG_CONFIG_HOME would still lead to the real user's configuration, whatever
    // HOME says.
    qputenv("XDG_CONFIG_HOME", (home.path() + u"/.config"_s).toUtf8());
    const QDir dir(home.path());
    if (documentsExist)
        QVERIFY(dir.mkpath(u"Documents"_s));
    QSettings preferences(home.path() + u"/prefs.ini"_s, QSettings::IniFormat);
    if (!remembered.isEmpty()) {
        // The folder is made first and removed only after remember(), which gives a remembered
        // path that has since gone. remember() is handed the exported file's path, while start()
        // must return its folder; the file itself is never created.
        QVERIFY(dir.mkpath(remembered));
        ExportFolder::remember(preferences, dir.filePath(remembered + u"/纪要.pdf"_s));
        if (!rememberedExists)
            QVERIFY(QDir(dir.filePath(remembered)).removeRecursively());
    }
    // Canonical paths resolve "." and symbolic links, so two spellings of one folder compare
    // equal.
    QCOMPARE(QDir(ExportFolder::start(preferences)).canonicalPath(), QDir(dir.filePath(expected)).canonicalPath());
}

QTEST_GUILESS_MAIN(ExportFolderTest)
#include "ExportFolderTest.moc"
