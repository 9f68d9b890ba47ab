/*
 * Checks that FolderPath::display() shortens the user's home to "~" and leaves other paths as they
 * are. Rows use the real home unless they name another, which is put into HOME for that one call.
 */
#include "Support/FolderPath.h"

#include <QDir>
#include <QTest>

using namespace vellora;
using namespace Qt::StringLiterals;

class FolderPathTest : public QObject {
    Q_OBJECT

private slots:
    void display_data();
    void display();
};

void FolderPathTest::display_data()
{
    const QString home = QDir::cleanPath(QDir::homePath());
    QTest::addColumn<QString>("homeFolder"); // empty: the user's own
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("shown");
    QTest::newRow("default minutes folder") << QString() << home + u"/Vellora/会议纪要"_s << u"~/Vellora/会议纪要"_s;
    QTest::newRow("home itself") << QString() << home << u"~"_s;
    QTest::newRow("dots resolved") << QString() << home + u"/a/../b/./c"_s << u"~/b/c"_s;
    // The path begins with the same characters as home but lies beside it: for a home of /home/ann
    // it would be /home/annice/notes. Only a match that ends at a separator may be shortened.
    QTest::newRow("a sibling sharing the prefix") << QString() << home + u"ice/notes"_s << home + u"ice/notes"_s;
    QTest::newRow("elsewhere") << QString() << u"/mnt/data/notes"_s << u"/mnt/data/notes"_s;
    // Every absolute path lies below the root, so here only the root itself becomes "~".
    QTest::newRow("home is the root, a folder") << u"/"_s << u"/mnt/data/notes"_s << u"/mnt/data/notes"_s;
    QTest::newRow("home is the root, itself") << u"/"_s << u"/"_s << u"~"_s;
}

void FolderPathTest::display()
{
    QFETCH(QString, homeFolder);
    QFETCH(QString, path);
    QFETCH(QString, shown);
    const QByteArray saved = qgetenv("HOME");
    if (!homeFolder.isEmpty())
        qputenv("HOME", homeFolder.toUtf8());
    const QString actual = FolderPath::display(path);
    // HOME is restored before the comparison, because a failing QCOMPARE returns at once and would
    // leave the changed value to the rows after it.
    qputenv("HOME", saved);
    QCOMPARE(actual, shown);
}

QTEST_GUILESS_MAIN(FolderPathTest)
#include "FolderPathTest.moc"
