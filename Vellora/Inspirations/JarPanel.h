#pragma once

#include "Inspirations/InspirationJar.h"
#include "records/Inspirations.h"

#include <QList>
#include <QPair>
#include <QWidget>

#include <optional>

class QLabel;
class QToolButton;
class QVBoxLayout;
class QHBoxLayout;

namespace vellora {

class InspirationStore;
class MiniJar;

// The right-hand column of the inspirations page: the month switcher, the
// month's jar, the legend of categories and a shelf of the last six months.
// It keeps no state; the page tells it the month and hears its choices.
class JarPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int panelWidth = 300;
    static constexpr int jarWidth = 230;

    JarPanel(InspirationStore &store, halvero::InspirationMonth month, std::optional<QString> dropping,
             QWidget *parent = nullptr);

    // Shows another month, its heading, legend and shelf blending over the
    // given time; false when it is the month shown.
    bool setMonth(const halvero::InspirationMonth &month, int milliseconds = 0);
    void setDropping(const std::optional<QString> &id);
    // Reads the store again.
    void refresh();

    // The month's ideas oldest first, as balls.
    static QList<JarDot> dots(const InspirationStore &store, const halvero::InspirationMonth &month);
    // The current month and the five before it, oldest first.
    static QList<halvero::InspirationMonth> shelfMonths(const halvero::InspirationMonth &current);
    static bool canGoForward(const halvero::InspirationMonth &month, const halvero::InspirationMonth &current);
    // Every category with the number of the given ideas filed under it.
    static QList<QPair<halvero::InspirationCategory, int>> legendCounts(const InspirationStore &store,
                                                                        const QList<halvero::Inspiration> &items);

    const halvero::InspirationMonth &month() const { return m_month; }
    InspirationJar *jar() const { return m_jar; }
    QToolButton *previousButton() const { return m_previous; }
    QToolButton *nextButton() const { return m_next; }
    QList<MiniJar *> shelf() const { return m_shelf; }
    QString countText() const;
    QString titleText() const;

signals:
    void monthChosen(const halvero::InspirationMonth &month);
    void ballSelected(const QString &id);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuildLegend();
    // The jar as tall as the rest of the column leaves it, up to its own
    // height and down to half of it.
    void fitJar();
    void fitJarSoon();
    void rebuildShelf();

    InspirationStore &m_store;
    halvero::InspirationMonth m_month;

    QToolButton *m_previous;
    QToolButton *m_next;
    QLabel *m_title;
    QLabel *m_count;
    InspirationJar *m_jar;
    QWidget *m_legend;
    QVBoxLayout *m_legendRows;
    QWidget *m_shelfRow;
    bool m_fitPending = false;
    QHBoxLayout *m_shelfJars;
    QList<MiniJar *> m_shelf;
};

} // namespace vellora
