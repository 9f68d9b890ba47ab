/*
 * Checks that Qt's own texts come out in Chinese once QtTranslations::install has run on the
 * application. The install happens once, in initTestCase, and the later tests share its effect.
 * One test reads two standard buttons directly; the other gathers the label and button texts of
 * whole dialogs.
 */
#include "App/QtTranslations.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace vellora;
using namespace Qt::StringLiterals;

// Qt's standard dialogs speak Chinese once the translations are installed,
// although the tests run under the C locale.
class QtTranslationsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void standardButtonsAreChinese();
    void dialogsAreChinese_data();
    void dialogsAreChinese();
};

void QtTranslationsTest::initTestCase()
{
    // A failure here makes Qt Test skip the remaining functions, so they do not run against
    // untranslated texts.
    QVERIFY2(QtTranslations::install(*qApp), "qtbase_zh_CN.qm is missing: run scripts/install-deps");
}

void QtTranslationsTest::standardButtonsAreChinese()
{
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), u"取消"_s);
    QCOMPARE(box.button(QDialogButtonBox::Ok)->text(), u"确定"_s);
}

void QtTranslationsTest::dialogsAreChinese_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("english");
    // Each row names an English text that must be gone. The ampersand belongs to the source text,
    // and without it the comparison could not match an untranslated label.
    QTest::newRow("colour picker") << u"colour"_s << u"&Basic colors"_s;
    QTest::newRow("file chooser") << u"file"_s << u"Look in:"_s;
}

void QtTranslationsTest::dialogsAreChinese()
{
    QFETCH(QString, kind);
    QFETCH(QString, english);
    std::unique_ptr<QDialog> dialog;
    if (kind == u"colour"_s) {
        dialog = std::make_unique<QColorDialog>();
        // A native dialog is drawn outside Qt's child widgets, so findChildren could not see its
        // texts.
        static_cast<QColorDialog *>(dialog.get())->setOption(QColorDialog::DontUseNativeDialog);
    } else {
        auto file = std::make_unique<QFileDialog>();
        file->setOption(QFileDialog::DontUseNativeDialog);
        dialog = std::move(file);
    }
    QStringList texts;
    for (QLabel *label : dialog->findChildren<QLabel *>())
        texts.append(label->text());
    for (QPushButton *button : dialog->findChildren<QPushButton *>())
        texts.append(button->text());
    QVERIFY2(!texts.contains(english), qPrintable(texts.join(u" | "_s)));
    // The check above would also pass on an empty list, so a Chinese cancel button is required
    // too, with or without a mnemonic.
    QVERIFY2(texts.contains(u"取消"_s) || texts.contains(u"&取消"_s) || texts.contains(u"取消(&C)"_s),
             qPrintable(texts.join(u" | "_s)));
}

QTEST_MAIN(QtTranslationsTest)
#include "QtTranslationsTest.moc"
