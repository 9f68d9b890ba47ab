#pragma once

#include "records/Notes.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>

class QMenu;

namespace vellora {

class AudioChip;
class NoteStore;

// The card of one minutes record on the list: title with its menu, excerpt,
// recordings, and a row of meeting, picture and tag chips with the age of the
// last change. Drawn in one piece, so the list can build and place cards
// cheaply while it scrolls; the list sets its geometry.
class NoteCard : public QWidget {
    Q_OBJECT
public:
    static constexpr double paddingX = 16;
    static constexpr double paddingY = 14;
    static constexpr double rowSpacing = 10;
    static constexpr double radius = 12;
    static constexpr double menuWidth = 24;
    static constexpr double menuHeight = 18;
    static constexpr double excerptLineSpacing = 3;
    static constexpr double recordingRowHeight = 24;

    NoteCard(const halvero::MeetingNote &note, NoteStore &store, std::function<void()> onOpen,
             std::function<void()> onOpenWindow, std::function<void()> onDelete, QWidget *parent = nullptr);

    const halvero::MeetingNote &note() const { return m_note; }
    void setNote(const halvero::MeetingNote &note);
    bool hover() const { return m_hover; }
    // How far the surface has eased towards its hover look, 0 to 1.
    double hoverProgress() const { return m_hoverProgress; }

    // The entries of the context menu and of the "more" menu.
    QMenu *makeMenu(QWidget *parent);
    // The chips of the meta row, as drawn: text and optional symbol.
    struct ChipSpec {
        QString text;
        std::optional<QString> icon;
        bool accent = false;
    };
    QList<ChipSpec> metaChips() const;
    // "共 N 段录音" when there are two recordings or more.
    std::optional<QString> recordingCountText() const;

    // The height of a card at a width, from how many excerpt lines it shows
    // and whether it has a recordings row; the list guesses a card it has
    // not built yet from this.
    static double heightFor(int excerptLines, bool recordings);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    // Emitted when a single click has waited out the double-click interval.
    void singleClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    struct Layout {
        QRectF title;
        QRectF menu;
        QStringList excerptLines;
        QRectF excerpt;
        std::optional<QRectF> recordings;
        QRectF meta;
        double height = 0;
    };
    // Kept for the last width asked, since wrapping the excerpt is the
    // costly part and paint, hit tests and the list all need it.
    const Layout &layoutFor(double width) const;
    void refresh();
    void placeAudioChip();
    void reveal();
    void setHover(bool hover);

    halvero::MeetingNote m_note;
    NoteStore &m_store;
    std::function<void()> m_onOpen;
    std::function<void()> m_onOpenWindow;
    std::function<void()> m_onDelete;
    QString m_excerpt;
    mutable std::optional<std::pair<double, Layout>> m_layout;
    AudioChip *m_audio = nullptr;
    bool m_hover = false;
    double m_hoverProgress = 0;
    QVariantAnimation m_hoverMotion;
    bool m_pressed = false;
    QTimer m_singleClick;
};

} // namespace vellora
