#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace vellora {

// The controls the remote can reach, by string identifier ("meetings.new"),
// window and focus group. Controls register through remoteFocus(); the
// remote's navigator moves the focus and activates the focused control.
// Inert until the remote drives it.
class RemoteFocus : public QObject {
    Q_OBJECT

public:
    struct Entry {
        QString id;
        QPointer<QWidget> view; // an entry whose view is gone is ignored
        QString group;
        std::function<void()> action;
    };

    // The group a control belongs to is the "remoteGroup" property of its
    // nearest ancestor that sets one; pages leave it unset.
    static constexpr char groupProperty[] = "remoteGroup";
    static inline const QString defaultGroup = QStringLiteral("page");

    static RemoteFocus &shared();
    RemoteFocus() = default;

    std::optional<QString> focusedID() const { return m_focusedID; }
    void setFocusedID(std::optional<QString> id);

    // Live, shown controls of the window (of the group when one is given),
    // wider and taller than one pixel, in reading order.
    QList<std::shared_ptr<Entry>> items(QWidget *window, const std::optional<QString> &group) const;
    bool move(int step, QWidget *window, const std::optional<QString> &group);
    bool activate(QWidget *window, const std::optional<QString> &group);
    bool hasFocus(QWidget *window, const std::optional<QString> &group) const;

    // A later registration under the same identifier replaces the earlier.
    void registerControl(const QString &id, QWidget *view, const QString &group, std::function<void()> action);
    // Only the view that holds the identifier can remove it.
    void unregister(const QString &id, QWidget *view);

    std::shared_ptr<Entry> entry(const QString &id) const { return m_entries.value(id); }

signals:
    void focusedIDChanged();

private:
    QHash<QString, std::shared_ptr<Entry>> m_entries;
    std::optional<QString> m_focusedID;
};

// Makes a control reachable by the remote and draws the focus ring around it
// while it is focused. The registration lasts while the control is in a
// window.
void remoteFocus(QWidget *control, const QString &id, double radius, std::function<void()> action);

} // namespace vellora
