#pragma once

#include "Inspirations/CategoryManager.h"
#include "Support/PageMessageHost.h"
#include "records/Inspirations.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMessageBox>
#include <QPair>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QAbstractButton;
class QScrollArea;
class QToolButton;
class QVariantAnimation;

namespace vellora {

class InspirationCard;
class InspirationComposer;
class InspirationRecorder;
class InspirationStore;
class InspirationTimeline;
class JarPanel;
class Navigation;
class PageHeader;
class SearchField;
class TimerSource;

// The inspirations tab: a month of ideas as a day timeline beside the
// month's jar. The page owns what is shown (month, category filter, search,
// the idea brought into view) and hands the cards' actions to the store.
class InspirationsView : public QWidget, public PageMessageHost {
    Q_OBJECT

public:
    using Day = QPair<QDateTime, QList<halvero::Inspiration>>;

    static constexpr double focusDelay = 0.25;
    static constexpr double highlightSeconds = 1.6;
    static constexpr int scrollMillis = 350;
    static constexpr int menuMonthMillis = 250;
    static constexpr int panelMonthMillis = 300;
    static constexpr int filterMillis = 200;
    static constexpr int layoutMillis = 300;
    static constexpr int deleteMillis = 250;

    InspirationsView(Navigation &navigation, InspirationStore &store, QWidget *parent = nullptr);
    // Tests step the delayed jobs by hand.
    InspirationsView(Navigation &navigation, InspirationStore &store, TimerSource *timers, QWidget *parent = nullptr);
    ~InspirationsView() override;

    void showFailure(const QString &message) override;

    // The month's ideas that pass the category and the search.
    static QList<halvero::Inspiration> visible(const QList<halvero::Inspiration> &monthItems,
                                               const std::optional<QString> &filter, const QString &search);
    static QList<Day> days(const QList<halvero::Inspiration> &visible);
    QList<halvero::Inspiration> visible() const;

    void consumeFocus();
    void setMonth(const halvero::InspirationMonth &month, int milliseconds = menuMonthMillis);
    void setFilter(const std::optional<QString> &filter);
    void setSearch(const QString &search);
    void setFocus(const std::optional<QString> &id);
    void openCategoryManager();
    // The delete confirmation for an idea; confirming deletes it.
    void askDelete(const halvero::Inspiration &item);

    const halvero::InspirationMonth &month() const { return m_month; }
    const std::optional<QString> &filter() const { return m_filter; }
    const QString &search() const { return m_search; }
    const std::optional<QString> &focus() const { return m_focus; }
    const std::optional<QString> &dropping() const { return m_dropping; }
    const std::optional<halvero::Inspiration> &confirmDelete() const { return m_confirmDelete; }
    bool managing() const { return m_managing; }

    InspirationRecorder &recorder() const { return *m_recorder; }
    PageHeader *header() const { return m_header; }
    SearchField *searchField() const { return m_searchField; }
    InspirationTimeline *timeline() const { return m_timeline; }
    QScrollArea *scrollArea() const { return m_scroll; }
    JarPanel *jarPanel() const { return m_panel; }
    InspirationComposer *composer() const { return m_composer; }
    QToolButton *monthButton() const { return m_monthButton; }
    QList<QAbstractButton *> chips() const { return m_chips; }
    QMessageBox *deleteBox() const { return m_deleteBox; }
    QMessageBox *errorBox() const { return m_errorBox; }
    CategoryManager *categorySheet() const { return m_sheet; }
    // Entries of the month menu as shown.
    QStringList monthMenuTitles() const;
    // The chips' titles with their counts, e.g. "全部 3".
    QStringList chipTexts() const;
    InspirationCard *card(const QString &id) const;
    // The empty state's title, shown when nothing is listed.
    QString emptyTitle() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Draws the page afresh from the store and its own state. When what the
    // timeline lists changes (or always, for a new month or filter), the old
    // look blends into the new one over the given time.
    void relayout(int milliseconds = layoutMillis, bool blendAlways = false);
    void rebuildChips();
    // See the definition: the chip row's padding for the width it has.
    void fitChips();
    bool eventFilter(QObject *watched, QEvent *event) override;
    void onJustAdded();
    void showError();
    void scrollToFocus();
    InspirationCard *makeCard(const halvero::Inspiration &item);

    Navigation &m_navigation;
    InspirationStore &m_store;
    std::unique_ptr<InspirationRecorder> m_recorder;
    halvero::InspirationMonth m_month;
    std::optional<QString> m_filter;
    QString m_search;
    bool m_managing = false;
    std::optional<QString> m_dropping;
    std::optional<halvero::Inspiration> m_confirmDelete;
    std::optional<QString> m_focus;
    // What the timeline listed last, to tell a change of the list.
    QStringList m_listed;
    int m_nextBlend = layoutMillis;

    std::unique_ptr<TimerSource> m_ownTimers;
    TimerSource *m_timers;

    PageHeader *m_header;
    SearchField *m_searchField;
    QToolButton *m_monthButton;
    QWidget *m_chipRow;
    QList<QAbstractButton *> m_chips;
    QAbstractButton *m_manage;
    QScrollArea *m_scroll;
    InspirationTimeline *m_timeline;
    InspirationComposer *m_composer;
    JarPanel *m_panel;
    QVariantAnimation *m_scrollAnimation;
    QPointer<QMessageBox> m_deleteBox;
    QPointer<QMessageBox> m_errorBox;
    QPointer<CategoryManager> m_sheet;
};

} // namespace vellora
