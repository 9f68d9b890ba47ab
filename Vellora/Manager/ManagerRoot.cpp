#include "Manager/ManagerRoot.h"

#include "Manager/AppServices.h"
#include "Manager/ManagerPages.h"
#include "Manager/PageMemory.h"
#include "Manager/SettingsLayer.h"
#include "Manager/Sidebar.h"
#include "Support/AccentStore.h"
#include "Support/Appearance.h"
#include "Support/CardSurface.h"
#include "Support/ContinuousCorners.h"
#include "Support/PageSheets.h"
#include "Support/Theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace vellora {

namespace {

// The rounded page background; the page sits on it without a background of
// its own, under the card's border.
class PageCard : public QWidget {
public:
    PageCard() : m_border(new CardBorder(ManagerRoot::cardRadius, this)) {}
    void raiseBorder() { m_border->raise(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(continuousRoundedRect(QRectF(rect()), ManagerRoot::cardRadius), Theme::canvas().color());
    }
    void resizeEvent(QResizeEvent *) override
    {
        m_border->setGeometry(rect());
        m_border->raise();
    }

private:
    CardBorder *m_border;
};

} // namespace

ManagerRoot::ManagerRoot(AppServices &services, QWidget *parent)
    : QWidget(parent), m_services(services), m_sidebar(new Sidebar(services)), m_card(new PageCard),
      m_layer(new SettingsLayer(services, this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_sidebar);
    auto *cardHolder = new QVBoxLayout;
    cardHolder->setContentsMargins(0, cardInset, cardInset, cardInset);
    cardHolder->addWidget(m_card);
    row->addLayout(cardHolder, 1);

    auto *cardLayout = new QVBoxLayout(m_card);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->setSpacing(0);

    // Controls take the ball's accent as their highlight.
    const auto tint = [this] {
        QPalette p = palette();
        p.setColor(QPalette::Highlight, AccentStore::shared().color(1).color());
        setPalette(p);
    };
    tint();
    connect(&AccentStore::shared(), &AccentStore::ballChanged, this, tint);
    connect(&Appearance::shared(), &Appearance::changed, this, [this, tint] {
        tint();
        update();
    });

    connect(&services.navigation, &Navigation::tabChanged, this, &ManagerRoot::content);
    connect(&services.navigation, &Navigation::openNoteIDChanged, this, &ManagerRoot::content);
    connect(&services, &AppServices::notesChanged, this, &ManagerRoot::content);
    content();
}

void ManagerRoot::content()
{
    const QString key = ManagerPages::pageKey(m_services);
    if (m_page && key == m_pageKey)
        return;
    const QString oldKey = m_pageKey;
    const std::optional<ManagerTab> left = managerTabFromRawValue(oldKey.section(u':', 0, 0));
    m_pageKey = key;
    if (QWidget *old = m_page) {
        m_page = nullptr;
        if (PageSheets::holdsInput(old)) {
            // What the user typed or said in a sheet of the page is not
            // thrown away because the window was asked for another page:
            // page and sheet wait, hidden, for the page's next showing.
            PageSheets::setAside(old);
            m_card->layout()->removeWidget(old);
            old->hide();
            if (QWidget *previous = m_setAside.value(oldKey))
                previous->deleteLater();
            m_setAside.insert(oldKey, old);
        } else {
            if (left)
                connect(old, &QObject::destroyed, [tab = *left] { PageMemory::pageGone(tab); });
            // The change may come from one of the old page's own signals (a
            // card that opens a record, the minutes page's back), or from
            // the tray or the ball while a sheet of the page is open: what
            // the page opened closes now, while the page still exists, and
            // the page goes once the event loop is back.
            PageSheets::closeAll(old);
            m_card->layout()->removeWidget(old);
            old->hide();
            old->deleteLater();
        }
    }
    QPointer<QWidget> back = m_setAside.take(key);
    m_page = back ? back.data() : ManagerPages::make(m_services);
    m_card->layout()->addWidget(m_page);
    m_page->show();
    static_cast<PageCard *>(m_card)->raiseBorder();
    if (back)
        PageSheets::bringBack(m_page);
}

void ManagerRoot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::sidebar().color());
}

void ManagerRoot::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The settings asked for before the window first showed open now, at
    // the window's real size.
    m_layer->follow();
}

void ManagerRoot::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_layer->setGeometry(rect());
    m_layer->raise();
}

} // namespace vellora
