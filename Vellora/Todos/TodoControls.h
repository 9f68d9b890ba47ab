#pragma once

#include "records/Todos.h"
#include "Support/Theme.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

class QCalendarWidget;
class QCheckBox;
class QLineEdit;
class QTimeEdit;
class QVBoxLayout;

namespace vellora {

class AppButton;

// The tick box of a to-do or a draft. It only reports the click; the caller
// decides what the click changes.
class TodoCheckbox : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr double side = 18;

    TodoCheckbox(bool done, std::function<void()> action, QWidget *parent = nullptr);
    bool done() const { return m_done; }
    void setDone(bool done);
    QSize sizeHint() const override { return QSize(int(side), int(side)); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_done;
};

// A small borderless chip: a symbol and a line of text in the caller's
// colour, on a hairline fill only under the pointer.
class MetaButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr double paddingX = 6;
    static constexpr double paddingY = 3;

    MetaButton(const QString &help, std::function<void()> action, QWidget *parent = nullptr);
    void setLabel(const QString &icon, const QString &text, DynamicColor tint, double opacity = 1);
    QString labelText() const { return m_text; }
    QString icon() const { return m_icon; }
    DynamicColor tint() const { return m_tint; }
    bool hover() const { return m_hover; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_icon;
    QString m_text;
    DynamicColor m_tint;
    double m_opacity = 1;
    bool m_hover = false;
};

// A popover below a chip, its arrow pointing at the chip's middle: closes
// on a click outside, and tells its chip so. When the screen has no room
// below the chip it opens above it, the arrow pointing down.
class ChipPopover : public QWidget {
    Q_OBJECT

public:
    static constexpr double arrowHeight = 9;
    static constexpr double arrowWidth = 20;
    static constexpr double radius = 10;

    ChipPopover(QWidget *anchor, double width);
    QVBoxLayout *column() const { return m_column; }
    void showBelow();
    bool opensBelow() const { return m_below; }
    // The arrow's tip, in the popover's coordinates.
    QPointF arrowTip() const;

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void pointArrow(bool below);

    QWidget *m_anchor;
    QVBoxLayout *m_column;
    bool m_below = true;
    double m_arrowX = 0;
};

// The due-date chip and its popover with a calendar, a time and quick days.
class DueButton : public MetaButton {
    Q_OBJECT

public:
    using Change = std::function<void(std::optional<QDateTime>, bool)>;

    DueButton(std::optional<QDateTime> due, bool hasTime, bool overdue, Change onChange, QWidget *parent = nullptr);
    ~DueButton() override;
    // A publish of the caller: the chip and an open popover follow.
    void setValues(std::optional<QDateTime> due, bool hasTime, bool overdue);
    bool isOpen() const { return m_popover != nullptr; }
    ChipPopover *popover() const { return m_popover; }
    void setOpen(bool open);

    // Days from today to the next Monday after it, 1...7.
    static int nextMonday(const QDateTime &now);
    // The choices, as the popover makes them.
    void pickDay(const QDate &day);
    void pickTime(const QTime &time);
    void switchTime(bool on);
    void quick(int days);
    void clear();

private:
    QDateTime base() const;
    void buildPopover();
    void refreshPopover();
    void refreshLabel();

    std::optional<QDateTime> m_due;
    bool m_hasTime;
    bool m_overdue;
    Change m_onChange;
    QPointer<ChipPopover> m_popover;
    QCalendarWidget *m_calendar = nullptr;
    QCheckBox *m_timeSwitch = nullptr;
    QTimeEdit *m_time = nullptr;
    AppButton *m_clear = nullptr;
};

// The owner chip and its editor: me or someone who delivers, with a name.
class OwnerButton : public MetaButton {
    Q_OBJECT

public:
    using Change = std::function<void(halvero::TodoOwner, std::optional<QString>)>;
    static constexpr int recentShown = 5;

    OwnerButton(halvero::TodoOwner owner, std::optional<QString> assignee, QStringList recent, Change onChange,
                QWidget *parent = nullptr);
    ~OwnerButton() override;
    void setValues(halvero::TodoOwner owner, std::optional<QString> assignee, QStringList recent);
    bool isOpen() const { return m_popover != nullptr; }
    ChipPopover *popover() const { return m_popover; }
    QLineEdit *nameField() const { return m_name; }
    void setOpen(bool open);

    static QString label(halvero::TodoOwner owner, const std::optional<QString> &assignee);
    // The recent names offered, without the current one, at most five.
    static QStringList choices(const QStringList &recent, const std::optional<QString> &assignee);

private:
    void buildPopover();
    void refreshPopover();
    void refreshLabel();

    halvero::TodoOwner m_owner;
    std::optional<QString> m_assignee;
    QStringList m_recent;
    Change m_onChange;
    QPointer<ChipPopover> m_popover;
    QAbstractButton *m_meSegment = nullptr;
    QAbstractButton *m_othersSegment = nullptr;
    QWidget *m_othersBlock = nullptr;
    QLineEdit *m_name = nullptr;
    QWidget *m_names = nullptr;
};

} // namespace vellora
