/*
 * Drives the category sheet through its own widgets and checks what reaches the store and what the
 * rows show afterwards. Where a test depends on certain ideas or categories, it saves a snapshot
 * under the rig's root first and only then makes the store, which reads it from there. The sheet
 * works on that store by reference, so the store is declared before it and outlives it.
 */
#include "InspirationsRig.h"

#include "Inspirations/CategoryManager.h"
#include "Support/AppButton.h"
#include "Support/Appearance.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace vellora;
using namespace vellora::test;

namespace {

// The same words serve as title, content and raw text, so a match on the words works whichever of
// them is looked at. Without a category the idea counts as uncategorised.
Inspiration idea(const QString &id, const QString &raw, std::optional<QString> category = std::nullopt)
{
    Inspiration i;
    i.id = id;
    i.created = QDateTime(QDate(2025, 12, 1), QTime(9, 0));
    i.title = raw;
    i.content = raw;
    i.raw = raw;
    i.categoryID = std::move(category);
    return i;
}

// Names in store order, so one comparison checks both the wording and the order.
QStringList names(const InspirationStore &store)
{
    QStringList list;
    for (const auto &category : store.categories())
        list.append(category.name);
    return list;
}

// Types like a keyboard would, one character a key press, Chinese included.
void type(QWidget *field, const QString &text)
{
    // The key code is 0 and the character travels only as the event's text, which is how a
    // character without a key of its own can still be typed. sendEvent delivers at once, so each
    // character is fully handled before the next.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(field, &press);
    }
}

void render(QWidget &widget, const QString &name)
{
    const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(u"inspirations"_s);
    QDir().mkpath(folder);
    // Drawn at double density: a sheet of 440 by 420 gives an image of 880 by 840 pixels, while
    // the painting still uses the sheet's own coordinates.
    QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    widget.render(&image);
    QVERIFY(image.save(folder + u'/' + name));
}

} // namespace

class CategoryManagerTest : public QObject {
    Q_OBJECT

private slots:
    void addingFromTheField()
    {
        InspirationsRig rig;
        // Both ideas open with the name that is added at the end of the test, but only "a" lacks a
        // category. The new row's count of 1 therefore means that adding a category takes in a
        // matching idea, while "b", already filed under "work", stays where it is.
        InspirationRepository(rig.root()).save(InspirationRepository::Snapshot(
            InspirationCategory::defaults(),
            {idea(u"a"_s, u"产品点子：番茄钟"_s), idea(u"b"_s, u"产品点子：周报"_s, u"work"_s)}));
        auto store = rig.makeStore();
        CategoryManager sheet(*store);
        sheet.show();
        QCOMPARE(sheet.size(), QSize(440, 420));
        QCOMPARE(sheet.windowModality(), Qt::WindowModal);

        // Blanks: "添加" stays off, Return still clears the field.
        QTest::keyClicks(sheet.addField(), u"  "_s);
        QVERIFY(!sheet.addButton()->isEnabled());
        QTest::keyClick(sheet.addField(), Qt::Key_Return);
        QVERIFY(sheet.addField()->text().isEmpty());
        QCOMPARE(store->categories().size(), 3);
        QVERIFY(sheet.isVisible());

        // This is the name of the default "work" category, so nothing is added and the count stays
        // at three, yet the field is cleared as after a successful add.
        sheet.addField()->setText(u"工作灵感"_s);
        QTest::mouseClick(sheet.addButton(), Qt::LeftButton);
        QCOMPARE(store->categories().size(), 3);
        QVERIFY(sheet.addField()->text().isEmpty());

        sheet.addField()->setText(u"产品点子"_s);
        QVERIFY(sheet.addButton()->isEnabled());
        QTest::keyClick(sheet.addField(), Qt::Key_Return);
        // Three defaults and the new one, which goes to the end of the list.
        QCOMPARE(sheet.rows().size(), 4);
        CategoryRow *added = sheet.rows().last();
        QCOMPARE(added->nameField()->text(), u"产品点子"_s);
        QCOMPARE(added->countText(), u"1 个"_s);
        QCOMPARE(sheet.rows().first()->countText(), u"0 个"_s);
    }

    void renamingInTheRow()
    {
        InspirationsRig rig;
        auto store = rig.makeStore();
        CategoryManager sheet(*store);
        sheet.show();
        sheet.activateWindow();
        // Keyboard focus exists only in an active window; without this wait hasFocus() could fail,
        // and the focus change at the end of the test would not reach the field.
        QVERIFY(QTest::qWaitForWindowActive(&sheet));
        QLineEdit *field = sheet.rows().at(1)->nameField(); // 工作灵感
        field->setFocus();
        QVERIFY(field->hasFocus());

        // Backspace by backspace: every step is stored, down to one character.
        field->end(false);
        for (const QString &expected : {u"工作灵"_s, u"工作"_s, u"工"_s}) {
            QTest::keyClick(field, Qt::Key_Backspace);
            QCOMPARE(store->category(u"work"_s)->name, expected);
        }
        // Emptied at once: refused, the field keeps what is typed meanwhile.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QCOMPARE(store->category(u"work"_s)->name, u"工"_s);
        QVERIFY(field->text().isEmpty());
        // Fifteen characters keep twelve.
        type(field, u"一二三四五六七八九十壹贰叁肆伍"_s);
        QCOMPARE(store->category(u"work"_s)->name, u"一二三四五六七八九十壹贰"_s);
        // Another category's name is refused; leaving the field shows the stored name.
        field->clear();
        // Stored character by character: 生, 生活 and 生活灵 are all free and accepted, and only the
        // fourth character completes the name of another category. So the store stops at three
        // characters while the field shows four.
        type(field, u"生活灵感"_s);
        QCOMPARE(store->category(u"work"_s)->name, u"生活灵"_s);
        QCOMPARE(field->text(), u"生活灵感"_s);
        // Moving the focus away is what makes the row drop the refused text and go back to the
        // stored name.
        sheet.addField()->setFocus();
        QCOMPARE(field->text(), u"生活灵"_s);
        QCOMPARE(names(*store), (QStringList{u"生活灵感"_s, u"生活灵"_s, u"知识灵感"_s}));
    }

    void deletingAndClosing()
    {
        InspirationsRig rig;
        InspirationRepository(rig.root()).save(InspirationRepository::Snapshot(
            InspirationCategory::defaults(), {idea(u"a"_s, u"周会改成站会"_s, u"work"_s)}));
        auto store = rig.makeStore();
        CategoryManager sheet(*store);
        sheet.show();
        auto *trash = sheet.rows().at(1)->findChild<QAbstractButton *>();
        QTest::mouseClick(trash, Qt::LeftButton);
        // Polled instead of checked at once, so the test does not depend on the row vanishing
        // within the click itself.
        QVERIFY(QTest::qWaitFor([&] { return sheet.rows().size() == 2; }));
        // Deleting a category keeps its ideas: the one filed under "work" is still in the store,
        // now without a category.
        QVERIFY(!store->items().first().categoryID);

        QTest::keyClick(&sheet, Qt::Key_Escape);
        QVERIFY(!sheet.isVisible());
        // Escape has closed the first sheet, so the "完成" button is tried on a fresh one over the
        // same store.
        CategoryManager again(*store);
        again.show();
        QTest::mouseClick(again.doneButton(), Qt::LeftButton);
        QVERIFY(!again.isVisible());
    }

    void fewCategoriesDoNotScroll()
    {
        InspirationsRig rig;
        InspirationRepository(rig.root()).save(InspirationRepository::Snapshot(InspirationCategory::defaults(), {}));
        auto store = rig.makeStore();
        CategoryManager sheet(*store);
        sheet.show();
        // Lets pending layout work run before any geometry is read.
        QCoreApplication::processEvents();
        QScrollArea *rows = sheet.findChild<QScrollArea *>();
        QCOMPARE(rows->verticalScrollBar()->maximum(), 0);
        // Each row takes its own height plus one pixel, and three rows get exactly that: the list
        // neither scrolls nor stretches into the free space.
        QCOMPARE(rows->height(), 3 * (CategoryRow::height + 1));
    }

    void pictures()
    {
        InspirationsRig rig;
        QList<InspirationCategory> eight = InspirationCategory::defaults();
        const QStringList extra{u"产品点子"_s, u"读书摘抄"_s, u"旅行计划"_s, u"家里的事"_s, u"写作素材"_s};
        // Five extras on top of the three defaults make eight, with ids c0 to c4. The idea filed
        // under "c1" below thus belongs to 读书摘抄.
        for (int i = 0; i < extra.size(); ++i)
            eight.append({u"c%1"_s.arg(i), extra[i], InspirationCategory::palette().at(i)});
        InspirationRepository(rig.root()).save(InspirationRepository::Snapshot(
            eight, {idea(u"a"_s, u"一"_s, u"work"_s), idea(u"b"_s, u"二"_s, u"work"_s), idea(u"c"_s, u"三"_s, u"c1"_s)}));
        auto store = rig.makeStore();
        for (const bool dark : {false, true}) {
            // Set before the sheet is built, so it is created in the look it is pictured in.
            Appearance::setOverride(dark);
            CategoryManager sheet(*store);
            sheet.addField()->setText(u"产品"_s);
            sheet.show();
            QCoreApplication::processEvents();
            // Eight rows do not fit: they scroll, and the add row and "完成" stay inside the sheet.
            QVERIFY(sheet.doneButton()->geometry().bottom() <= sheet.height() - 20);
            QVERIFY(sheet.addField()->isVisible());
            // They take the sheet's free height before scrolling: no empty
            // band is left between the add row and "完成".
            const QWidget *addRow = sheet.addField()->parentWidget();
            // On failure the message prints both edges, the bottom of the add row and the top of
            // the button, so the size of the gap can be read from the log.
            QVERIFY2(sheet.doneButton()->geometry().top() - addRow->geometry().bottom() <= 16 + 2,
                     qPrintable(u"%1 → %2"_s.arg(addRow->geometry().bottom()).arg(sheet.doneButton()->geometry().top())));
            QScrollArea *rows = sheet.findChild<QScrollArea *>();
            // A maximum above zero means the rows are taller than the visible part, the opposite
            // of the three-row case.
            QVERIFY(rows->verticalScrollBar()->maximum() > 0);
            render(sheet, dark ? u"category-manager-dark.png"_s : u"category-manager-light.png"_s);
        }
        // The override outlives the sheets, so it is lifted once both looks are done.
        Appearance::setOverride(std::nullopt);
    }
};

// QTEST_MAIN supplies the application object that widgets need. Since the Q_OBJECT class lives in
// a .cpp file, the moc output has to be included after it.
QTEST_MAIN(CategoryManagerTest)
#include "CategoryManagerTest.moc"
