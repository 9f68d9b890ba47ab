#include "Support/PageMessageHost.h"

#include "Platform/FakeWorkspace.h"

#include <QTest>
#include <QWidget>

using namespace vellora;
using namespace Qt::StringLiterals;

namespace {

class Page : public QWidget, public PageMessageHost {
public:
    QStringList told;
    void showFailure(const QString &message) override { told.append(message); }
};

} // namespace

class PageMessageHostTest : public QObject {
    Q_OBJECT

private slots:
    // A control deep in a page reveals a file: only when nothing could show
    // it does the page say so, with the place.
    void revealSaysWhatHappened()
    {
        ScopedFakeWorkspace workspace;
        Page page;
        auto *card = new QWidget(&page);
        auto *row = new QWidget(card);
        const QUrl file = QUrl::fromLocalFile(u"/data/纪要/assets/录音.m4a"_s);

        PageMessageHost::reveal(row, {file});
        QCOMPARE(workspace->revealed, QList<QList<QUrl>>{{file}});
        QVERIFY(page.told.isEmpty());

        workspace->result = false;
        PageMessageHost::reveal(row, {file});
        QCOMPARE(page.told, QStringList{u"没有找到文件管理器，无法显示。位置：/data/纪要/assets/录音.m4a"_s});

        // Outside any page it is only logged.
        QWidget loose;
        QTest::ignoreMessage(QtWarningMsg, "没有找到文件管理器，无法显示。位置：/data/纪要/assets/录音.m4a");
        PageMessageHost::reveal(&loose, {file});
        QCOMPARE(page.told.size(), 1);
    }
};

QTEST_MAIN(PageMessageHostTest)
#include "PageMessageHostTest.moc"
