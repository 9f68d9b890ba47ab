#include "records/DuoNotes.h"
#include "records/FileError.h"
#include "records/NoteRepository.h"

#include <QTest>

#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace halvero;

class FileErrorTest : public QObject {
    Q_OBJECT

private slots:
    void messageOfEachRecordError();
};

// Every store shows the same words for the same failure, whichever record
// error reached it; anything else says what it says.
void FileErrorTest::messageOfEachRecordError()
{
    const FileError file(FileError::Kind::write, u"/tmp/甲.md"_s);
    QCOMPARE(messageOf(file), file.message());
    QVERIFY(messageOf(file).contains(u"/tmp/甲.md"_s));

    const NoteRepository::StorageError storage(NoteRepository::StorageError::Kind::NotWritable, u"/tmp/乙"_s);
    QCOMPARE(messageOf(storage), storage.message());
    QVERIFY(!messageOf(storage).isEmpty());

    const DuoNoteRepository::MoveError move(u"移动失败：丙"_s);
    QCOMPARE(messageOf(move), u"移动失败：丙"_s);

    QCOMPARE(messageOf(std::runtime_error("磁盘已满")), u"磁盘已满"_s);
}

QTEST_GUILESS_MAIN(FileErrorTest)
#include "FileErrorTest.moc"
