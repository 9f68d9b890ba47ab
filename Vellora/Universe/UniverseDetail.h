#pragma once

#include "knowledge/KnowledgeGraph.h"
#include "Support/Painting/PaintCache.h"

#include <QAbstractButton>
#include <QPixmap>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace vellora {

class ThemedLabel;

// One record behind a keyword: its kind tile, title and when it happened;
// clicking opens it in its own page.
class DocRow : public QAbstractButton {
    Q_OBJECT

public:
    DocRow(halvero::KnowledgeDoc doc, std::function<void()> action, QWidget *parent = nullptr);

    const halvero::KnowledgeDoc &doc() const { return m_doc; }
    bool hover() const { return m_hover; }
    // Kind, then the date, or how often and the latest date of a series.
    static QString meta(const halvero::KnowledgeDoc &doc);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void paintLook(QPainter &painter) const;

    PaintCache m_look;
    halvero::KnowledgeDoc m_doc;
    QString m_meta;
    bool m_hover = false;
};

// The glass panel beside the galaxy: the year's overview when no keyword is
// active, else the active keyword with its kinds, linked words and records.
// It keeps no state of its own and reports clicks through two callbacks.
class UniverseDetail : public QWidget {
    Q_OBJECT

public:
    static constexpr int panelWidth = 288;
    static constexpr int changeMilliseconds = 200;
    // A new graph of the same year blends in as slowly as the galaxy does.
    static constexpr int publishMilliseconds = 400;

    struct Inputs {
        halvero::KnowledgeGraph graph;
        int year = 0;
        std::optional<int> active;
        bool pinned = false;
        bool searching = false;
        int matchCount = 0;
        bool operator==(const Inputs &) const = default;
    };

    UniverseDetail(std::function<void(std::optional<QString>)> onPin,
                   std::function<void(const halvero::KnowledgeDoc &)> onOpen, QWidget *parent = nullptr);

    // Rebuilds the content only when something it shows changed.
    void set(const Inputs &inputs);
    const Inputs &inputs() const { return m_inputs; }

    // The material counted into the overview: every occurrence of every record.
    static int material(const halvero::KnowledgeGraph &graph);
    // The node indices of the overview's list, best first, at most ten.
    static QList<int> ranking(const halvero::KnowledgeGraph &graph);
    // Width of a score bar in an area of the given width.
    static double barWidth(double score, double maxScore, double area = 64);
    // "搜索结果" or "搜索结果 1/N".
    static QString searchText(int matchCount);

    // What the panel shows now, for tests and snapshots.
    bool showsNode() const { return m_showsNode; }
    QString summary() const;
    QList<QAbstractButton *> rankRows() const { return m_rankRows; }
    QList<QAbstractButton *> linkChips() const { return m_linkChips; }
    QList<DocRow *> docRows() const { return m_docRows; }
    QAbstractButton *unpinButton() const { return m_unpin; }
    ThemedLabel *searchLabel() const { return m_searchLabel; }
    // The fading picture of what the panel showed before its keyword
    // changed; none once the change has settled.
    QWidget *afterimage() const { return m_afterimage; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    void buildOverview(QVBoxLayout *column);
    void buildNode(QVBoxLayout *column, int active);
    QPixmap currentLook() const;
    void dissolve(const QPixmap &before, int milliseconds);

    std::function<void(std::optional<QString>)> m_onPin;
    std::function<void(const halvero::KnowledgeDoc &)> m_onOpen;
    Inputs m_inputs;
    bool m_built = false;
    QScrollArea *m_scroll;
    QPointer<QWidget> m_content;
    bool m_showsNode = false;
    ThemedLabel *m_summary = nullptr;
    QList<QAbstractButton *> m_rankRows;
    QList<QAbstractButton *> m_linkChips;
    QList<DocRow *> m_docRows;
    QAbstractButton *m_unpin = nullptr;
    ThemedLabel *m_searchLabel = nullptr;
    QPointer<QWidget> m_afterimage;
    PaintCache m_glass;
};

} // namespace vellora
