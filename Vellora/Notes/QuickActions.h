#pragma once

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <functional>

namespace vellora {

class PressStyle;

// One quick-start tile: an accent symbol on a tinted circle over a title and
// a subtitle, on a card that stretches to the width it is given.
class QuickActionTile : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double iconCircle = 34;
    static constexpr double verticalPadding = 16;

    QuickActionTile(const QString &icon, const QString &title, const QString &subtitle, std::function<void()> action,
                    QWidget *parent = nullptr);
    QString title() const { return m_title; }
    bool hover() const { return m_hover; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_icon;
    QString m_title;
    QString m_subtitle;
    PressStyle *m_press;
    bool m_hover = false;
};

// The four ways to start a record, side by side.
class QuickActions : public QWidget {
    Q_OBJECT
public:
    QuickActions(std::function<void()> onBlank, std::function<void()> onMeeting, std::function<void()> onMarkdown,
                 std::function<void()> onAudio, QWidget *parent = nullptr);
    QList<QuickActionTile *> tiles() const { return m_tiles; }

private:
    QList<QuickActionTile *> m_tiles;
};

} // namespace vellora
