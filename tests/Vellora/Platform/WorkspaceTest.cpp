/*
 * Checks which links and files the desktop workspace refuses, and that a scoped fake takes over
 * the shared workspace and hands it back. The refusal tests use a real DesktopWorkspace, so their
 * inputs must stay ones it turns down, or a test run could open something on the desktop.
 */
#include "Platform/FakeWorkspace.h"
#include "Platform/Workspace.h"

#include <QTemporaryDir>
#include <QTest>

using namespace vellora;
using namespace Qt::StringLiterals;

class WorkspaceTest : public QObject {
    Q_OBJECT
private slots:
    // Links come from the user's text and from model replies: only these
    // schemes may reach the desktop opener, which can run programs.
    void refusesWhatItMustNotOpen_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::newRow("javascript") << QUrl(u"javascript:alert(1)"_s);
        QTest::newRow("ftp") << QUrl(u"ftp://example.com/a"_s);
        QTest::newRow("custom scheme") << QUrl(u"vscode://file/etc/passwd"_s);
        // A file URL alone is not enough; it is refused when nothing exists at the path.
        QTest::newRow("missing file") << QUrl::fromLocalFile(u"/nonexistent/澜序/a.md"_s);
        QTest::newRow("empty") << QUrl();
    }
    void refusesWhatItMustNotOpen()
    {
        QFETCH(QUrl, url);
        DesktopWorkspace desktop;
        QVERIFY(!desktop.open(url));
    }

    void revealNeedsLocalFiles()
    {
        DesktopWorkspace desktop;
        QVERIFY(!desktop.reveal({}));
        QVERIFY(!desktop.reveal({ QUrl(u"https://example.com/a.png"_s) }));
    }

    void fakeReplacesTheDesktopForAScope()
    {
        Workspace *desktop = &Workspace::shared();
        {
            ScopedFakeWorkspace fake;
            QCOMPARE(&Workspace::shared(), static_cast<Workspace *>(&fake.fake));
            Workspace::shared().open(QUrl(u"https://example.com"_s));
            QCOMPARE(fake->opened, QList<QUrl>{ QUrl(u"https://example.com"_s) });
        }
        // Compares addresses, so a newly made desktop object in place of the first one would fail
        // too.
        QCOMPARE(&Workspace::shared(), desktop);
    }
};

QTEST_GUILESS_MAIN(WorkspaceTest)
#include "WorkspaceTest.moc"
