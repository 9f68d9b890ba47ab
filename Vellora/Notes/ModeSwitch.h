#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <functional>

namespace vellora {

// The reading/editing switch of the minutes page: two segments on a raised
// capsule; the selected one sits on a surface with a faint shadow.
class ModeSwitch : public QWidget {
    Q_OBJECT

public:
    ModeSwitch(bool editing, std::function<void(bool editing)> onChange, QWidget *parent = nullptr);

    bool editing() const { return m_editing; }
    // Shows the mode without reporting it.
    void setEditing(bool editing);
    QAbstractButton *readButton() const { return m_read; }
    QAbstractButton *editButton() const { return m_edit; }

    // One segment: title, symbol, selected, action.
    static QAbstractButton *seg(const QString &title, const QString &icon, bool on, std::function<void()> action,
                                QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_editing;
    std::function<void(bool)> m_onChange;
    QAbstractButton *m_read;
    QAbstractButton *m_edit;
};

} // namespace vellora
