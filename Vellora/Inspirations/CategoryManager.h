#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>

class QLineEdit;
class QVBoxLayout;
class QScrollArea;

namespace vellora {

class AppButton;
class InspirationStore;

// One category of the manager: colour dot, editable name, idea count and a
// delete button. Every keystroke renames the category in the store; while the
// field is being edited it keeps what is typed, and shows the stored name
// again once the focus leaves it.
class CategoryRow : public QWidget {
    Q_OBJECT

public:
    static constexpr int height = 40;

    CategoryRow(InspirationStore &store, const QString &id, QWidget *parent = nullptr);

    const QString &id() const { return m_id; }
    QLineEdit *nameField() const { return m_name; }
    QString countText() const;
    // Reads name, colour and count from the store again.
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    InspirationStore &m_store;
    QString m_id;
    QLineEdit *m_name;
    QString m_count;
};

// The sheet in which the user adds, renames and deletes idea categories.
// Every change goes straight to the store, which saves at once; only the
// name being typed for a new category is the sheet's own.
class CategoryManager : public QDialog {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 440;
    static constexpr int sheetHeight = 420;

    explicit CategoryManager(InspirationStore &store, QWidget *parent = nullptr);

    QLineEdit *addField() const { return m_newName; }
    AppButton *addButton() const { return m_add; }
    AppButton *doneButton() const { return m_done; }
    QList<CategoryRow *> rows() const { return m_rows; }
    // Adds the typed name (the store trims and refuses) and empties the field.
    void add();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void updateAddButton();

    InspirationStore &m_store;
    QVBoxLayout *m_rowColumn;
    QScrollArea *m_scroll;
    QList<CategoryRow *> m_rows;
    QLineEdit *m_newName;
    AppButton *m_add;
    AppButton *m_done;
};

} // namespace vellora
