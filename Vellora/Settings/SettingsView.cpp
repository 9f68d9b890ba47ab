/*
 * Assembles the settings panel from a navigation column and one scrolling page holding all
 * sections, and keeps the two in step. Scrolling or a layout change measures the sections and
 * marks the one being read; a click or a remote step marks its target first and then scrolls
 * there. Both paths change m_current through setCurrent. A time lock set by the second path keeps
 * the first from overriding the target while the page is still moving.
 */
#include "Settings/SettingsView.h"

#include "Services/CalendarService.h"
#include "Services/RemoteControl.h"
#include "Settings/AboutCard.h"
#include "Settings/BallAppearanceCard.h"
#include "Settings/FolderCard.h"
#include "Settings/FolderStore.h"
#include "Settings/RemoteCard.h"
#include "Settings/SettingsCard.h"
#include "Settings/SettingsNavItem.h"
#include "Support/AccentStore.h"
#include "Support/Appearance.h"
#include "Support/AppNotifications.h"
#include "Support/Easing.h"
#include "Support/IconButton.h"
#include "Support/RemoteFocus.h"
#include "Support/SettingsStore.h"
#include "Support/Theme.h"
#include "Support/ThemedLabel.h"
#include "Support/ThinScrollBar.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimeZone>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vellora {

namespace {

// The one widget the page scrolls, painted by the panel behind it.
class PageContent : public QWidget {
public:
    using QWidget::QWidget;
};

} // namespace

// The folder stores and the navigation have to exist before the sections are built, and the scroll
// bar is connected only after the page is complete, so followPage finds all sections in place.
SettingsView::SettingsView(SettingsStore &settings, CalendarService &calendar, NetworkMonitor &network,
                           IntentEngine &engine, VoiceInput &voice, NoteStore *notes, DuoStore *duo,
                           std::function<void()> onClose, bool launchAtLogin, Clock clock, QWidget *parent)
    : QWidget(parent), settings(settings), calendar(calendar), network(network), engine(engine), voice(voice),
      program(QCoreApplication::applicationFilePath()), m_onClose(std::move(onClose)),
      m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); })),
      m_navLockUntil(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC)), m_launchAtLogin(launchAtLogin)
{
    // Every remote-reachable control inside belongs to the settings group.
    setProperty(RemoteFocus::groupProperty, u"settings"_s);
    m_apiKey = settings.apiKey();
    // The general section adds a folder card only if its store exists, so both stores are made
    // before the loop that builds the sections. Without notes or duo the pointer stays null and
    // the card is left out.
    if (notes)
        m_notesFolder = std::make_unique<NoteFolderStore>(*notes);
    if (duo)
        m_duoFolder = std::make_unique<DuoFolderStore>(*duo);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(nav());

    m_page = new QScrollArea;
    m_page->setFrameShape(QFrame::NoFrame);
    // The page takes the width of the viewport, so with the horizontal bar off the cards fit
    // themselves to it instead of running past the edge.
    m_page->setWidgetResizable(true);
    ThinScrollBar::apply(m_page);
    m_page->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_page->viewport()->setAutoFillBackground(false);
    m_pageContent = new PageContent;
    m_pageContent->setAutoFillBackground(false);
    auto *outer = new QHBoxLayout(m_pageContent);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *stackHolder = new QWidget;
    stackHolder->setMaximumWidth(pageMaxWidth);
    auto *stack = new QVBoxLayout(stackHolder);
    stack->setContentsMargins(48, pageTop, 48, 80);
    stack->setSpacing(sectionSpacing);
    for (SettingsSection each : SettingsSections::allCases) {
        QWidget *view = section(each);
        m_sections.insert(each, view);
        // Resizing or moving a section changes what is in view without the scroll bar changing, so
        // eventFilter has to watch each section too.
        view->installEventFilter(this);
        stack->addWidget(view);
    }
    // Takes up the spare height of a tall window, so the sections stay together at the top.
    stack->addStretch(1);
    outer->addWidget(stackHolder, 1);
    outer->addStretch(0);
    m_page->setWidget(m_pageContent);
    // The scroll area fills its widget by default; the panel paints the
    // page's ground in both looks.
    m_pageContent->setAutoFillBackground(false);
    m_pageContent->installEventFilter(this);
    row->addWidget(m_page, 1);

    // The button belongs to no layout; it floats above the page and resizeEvent places it.
    m_close = new IconButton(u"xmark"_s, u"关闭（Esc）"_s, Theme::text2(), 30, this);
    m_close->raise();
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });

    m_scroll.setDuration(jumpMs);
    m_scroll.setEasingCurve(bubbleEasing());
    // The animation moves the scroll bar, not the page, so followPage below also runs on its
    // steps, and the lock matters there.
    connect(&m_scroll, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { m_page->verticalScrollBar()->setValue(value.toInt()); });
    connect(m_page->verticalScrollBar(), &QScrollBar::valueChanged, this, &SettingsView::followPage);
    connect(&AppNotifications::shared(), &AppNotifications::remoteSettingsStep, this, &SettingsView::remoteStep);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            reactivate();
    });
    // A new calendar list shows at once in the menus and the reminder lines;
    // the calendar permission row follows the service's flags.
    connect(&calendar, &CalendarService::calendarsChanged, this, &SettingsView::rebuildMeetings);
    connect(&calendar, &CalendarService::authorizedChanged, this, &SettingsView::rebuildPermissions);
    connect(&calendar, &CalendarService::deniedChanged, this, &SettingsView::rebuildPermissions);
    connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
    connect(&AccentStore::shared(), &AccentStore::ballChanged, this, qOverload<>(&QWidget::update));
    // Marks the first entry; the items are updated even if this already is the current section.
    setCurrent(SettingsSection::general);
}

SettingsView::~SettingsView() = default;

QWidget *SettingsView::nav()
{
    auto *column = new QWidget;
    column->setFixedWidth(navWidth);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(10, 0, 10, 0);
    layout->setSpacing(4);
    auto *heading = new ThemedLabel(u"设置"_s, Theme::font(20, QFont::DemiBold), Theme::text());
    heading->setContentsMargins(12, 28, 12, 18);
    layout->addWidget(heading);
    // Each item is also kept by section, so that setCurrent can update the whole column. The
    // lambda copies the section, as the loop variable is gone by the time of a click.
    for (SettingsSection each : SettingsSections::allCases) {
        auto *item = new SettingsNavItem(each);
        m_navItems.insert(each, item);
        connect(item, &QAbstractButton::clicked, this, [this, each] { jump(each); });
        layout->addWidget(item);
    }
    layout->addStretch(1);
    return column;
}

QWidget *SettingsView::section(SettingsSection which)
{
    auto *view = new QWidget;
    // The stored name of the section doubles as the object name, so a section can be found among
    // the page's children.
    view->setObjectName(SettingsSections::rawValue(which));
    auto *cards = new QVBoxLayout(view);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(cardSpacing);
    switch (which) {
    case SettingsSection::general:
        cards->addWidget(generalCard());
        if (m_notesFolder)
            cards->addWidget(new NotesFolderCard(*m_notesFolder));
        if (m_duoFolder)
            cards->addWidget(new DuoFolderCard(*m_duoFolder));
        break;
    case SettingsSection::ball:
        cards->addWidget(new BallAppearanceCard(settings, m_clock));
        break;
    case SettingsSection::model:
        cards->addWidget(pipelineCard());
        cards->addWidget(modelCard());
        break;
    case SettingsSection::meetings:
        cards->addWidget(defaultsCard());
        cards->addWidget(reminderCard());
        break;
    case SettingsSection::voice:
        cards->addWidget(voiceCard());
        break;
    case SettingsSection::remote:
        cards->addWidget(remoteCard());
        break;
    case SettingsSection::permissions:
        cards->addWidget(permissionCard());
        break;
    case SettingsSection::about:
        cards->addWidget(new AboutCard);
        break;
    }
    return view;
}

QWidget *SettingsView::remoteCard()
{
    // The card gets the shared service, so closing the panel does not end the remote's work.
    return new RemoteCard(RemoteControl::shared(), settings);
}

// Updates the entries in any case but emits the signal only for a real change. m_current is set
// first, so listeners already see the new section.
void SettingsView::setCurrent(SettingsSection section)
{
    const bool changed = section != m_current;
    m_current = section;
    for (auto it = m_navItems.cbegin(); it != m_navItems.cend(); ++it)
        it.value()->setSelected(it.key() == section);
    if (changed)
        emit currentChanged();
}

// Positions are taken in the page's content and then shifted by the scroll offset: a section at
// 900 on a page scrolled by 820 has its top at 80, which is within the reading line.
SectionTops SettingsView::sectionTops() const
{
    SectionTops tops;
    const int offset = m_page->verticalScrollBar()->value();
    for (auto it = m_sections.cbegin(); it != m_sections.cend(); ++it)
        tops.insert(it.key(), it.value()->mapTo(m_pageContent, QPoint(0, 0)).y() - offset);
    return tops;
}

void SettingsView::follow(const SectionTops &tops)
{
    // While a jump is running the page passes other sections, and their entries would light up one
    // after another without this.
    if (m_clock() < m_navLockUntil)
        return;
    const SettingsSection inView = SettingsSections::inView(tops);
    if (inView != m_current)
        setCurrent(inView);
}

void SettingsView::followPage()
{
    follow(sectionTops());
}

// A click on the current entry is not skipped, so it brings the page back to the top of that
// section.
void SettingsView::jump(SettingsSection section)
{
    // The lock has to be set before scrolling, because scrollTo may move the bar at once, which
    // calls followPage immediately.
    m_navLockUntil = m_clock().addMSecs(lockMs);
    setCurrent(section);
    scrollTo(section);
}

void SettingsView::remoteStep(int step)
{
    const SettingsSection next = SettingsSections::step(m_current, step);
    // At either end of the list the step gives the same section; returning here leaves the lock
    // and the scroll position alone.
    if (next == m_current)
        return;
    m_navLockUntil = m_clock().addMSecs(lockMs);
    setCurrent(next);
    scrollTo(next);
}

void SettingsView::scrollTo(SettingsSection section)
{
    QWidget *view = m_sections.value(section);
    if (!view)
        return;
    QScrollBar *bar = m_page->verticalScrollBar();
    // A section near the end may not reach the top: at 2300 with a maximum of 2000 the page stops
    // at 2000 and the section's top stays at 300, below the reading line. The lock keeps it marked
    // during the jump all the same.
    const int target = std::clamp(view->mapTo(m_pageContent, QPoint(0, 0)).y(), bar->minimum(), bar->maximum());
    // An earlier jump may still be running; it is stopped first so the new one starts from where
    // the page is now.
    m_scroll.stop();
    // With reduced motion, or while the panel is hidden, the page goes straight to its target.
    if (Motion::reduced() || !isVisible()) {
        bar->setValue(target);
        return;
    }
    m_scroll.setStartValue(bar->value());
    m_scroll.setEndValue(target);
    m_scroll.start();
}

void SettingsView::reactivate()
{
    // The calendar status is refreshed first, since it may have changed while another application
    // was in front.
    calendar.refreshStatus();
    bumpRefresh();
}

void SettingsView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The sidebar colour covers everything and the canvas colour then goes over the part right of
    // the navigation. The page fills no background of its own, so this shows through.
    painter.fillRect(rect(), Theme::sidebar().color());
    painter.fillRect(QRect(navWidth, 0, width() - navWidth, height()), Theme::canvas().color());
}

void SettingsView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_close->resize(m_close->sizeHint());
    // Keeps the button 14 px from the top and right edges: in a panel 900 px wide, a 30 px button
    // goes to x = 856.
    m_close->move(width() - 14 - m_close->width(), 14);
    m_close->raise();
}

// The call is queued so the sections are measured after the current event is done, when the layout
// has had its turn. The event itself is passed on and not consumed.
bool SettingsView::eventFilter(QObject *watched, QEvent *event)
{
    // A card that grows or shrinks moves every section below it.
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move)
        QMetaObject::invokeMethod(this, &SettingsView::followPage, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

} // namespace vellora
