#include "Platform/DesktopTrash.h"
#include "records/Trash.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace vellora;
using namespace Qt::StringLiterals;

// The Trash through the desktop's own implementation, in a private data
// folder: GLib reads the folder once, so the whole run shares one.
class DesktopTrashTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup() { halvero::Trash::setDesktopTrash({}); }
    void entriesFileManagersCanRestore_data();
    void entriesFileManagersCanRestore();
    void whatCannotBeTrashedStays();
    void ownWayWhenTheDesktopRefuses();

private:
    QString make(const QString &name, bool folder);
    QTemporaryDir m_home;
};

void DesktopTrashTest::initTestCase()
{
    QVERIFY(m_home.isValid());
    qputenv("HOME", m_home.path().toUtf8());
    // No Trash folder yet: the first move makes it.
    qputenv("XDG_DATA_HOME", m_home.filePath(u"data"_s).toUtf8());
    QVERIFY(QDir().mkpath(m_home.filePath(u"data"_s)));
}

QString DesktopTrashTest::make(const QString &name, bool folder)
{
    const QString path = m_home.filePath(u"minutes/"_s + name);
    QDir().mkpath(QFileInfo(path).path());
    if (folder) {
        QDir().mkpath(path);
        QFile note(path + u"/note.md"_s);
        note.open(QIODevice::WriteOnly);
        note.write("# 周会\n");
    } else {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("x");
    }
    return path;
}

void DesktopTrashTest::entriesFileManagersCanRestore_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("folder");
    QTest::newRow("record folder, Chinese and spaces") << u"2026-03-02 周会 纪要"_s << true;
    QTest::newRow("file, percent and hash") << u"预算 100% #2.md"_s << false;
    QTest::newRow("plain") << u"plain.md"_s << false;
}

// The entry's Path is the original path percent-encoded, so a file manager
// finds the way back; decoded, it is the path exactly.
void DesktopTrashTest::entriesFileManagersCanRestore()
{
    QFETCH(QString, name);
    QFETCH(bool, folder);
    DesktopTrash::install();
    const QString path = make(name, folder);
    QVERIFY(halvero::Trash::moveToTrash(path));
    QVERIFY(!QFileInfo::exists(path));

    const QString trash = m_home.filePath(u"data/Trash"_s);
    QVERIFY(QFileInfo::exists(trash + u"/files/"_s + name));
    QFile raw(trash + u"/info/"_s + name + u".trashinfo"_s);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    const QByteArray text = raw.readAll();
    const QByteArray encoded = QUrl::toPercentEncoding(path, "/");
    QVERIFY2(text.contains("\nPath=" + encoded + '\n'), text.constData());
    QCOMPARE(QUrl::fromPercentEncoding(encoded), path);
    QVERIFY(text.startsWith("[Trash Info]\n"));
    QVERIFY(text.contains("\nDeletionDate="));
}

void DesktopTrashTest::whatCannotBeTrashedStays()
{
    DesktopTrash::install();
    QVERIFY(!halvero::Trash::moveToTrash(m_home.filePath(u"minutes/不存在.md"_s)));
    QVERIFY(!DesktopTrash::move(m_home.filePath(u"minutes/不存在.md"_s)));
}

// Where the desktop's Trash cannot take a file, the library's own way
// still does.
void DesktopTrashTest::ownWayWhenTheDesktopRefuses()
{
    int asked = 0;
    halvero::Trash::setDesktopTrash([&asked](const QString &) {
        ++asked;
        return false;
    });
    const QString path = make(u"退回.md"_s, false);
    QVERIFY(halvero::Trash::moveToTrash(path));
    QCOMPARE(asked, 1);
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(QFileInfo::exists(m_home.filePath(u"data/Trash/files/退回.md"_s)));
}

QTEST_MAIN(DesktopTrashTest)
#include "DesktopTrashTest.moc"
