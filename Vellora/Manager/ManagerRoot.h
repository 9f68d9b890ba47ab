#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>

namespace vellora {

class AppServices;
class SettingsLayer;
class Sidebar;

// The content of the manager window: the sidebar, the current page on a
// rounded card, and the settings overlay above both. The hub decides which
// page shows; the root only keeps the pages it had to set aside with the
// user's input in one of their sheets.
class ManagerRoot : public QWidget {
    Q_OBJECT

public:
    static constexpr int cardInset = 8;
    static constexpr double cardRadius = 12;

    explicit ManagerRoot(AppServices &services, QWidget *parent = nullptr);

    AppServices &services() const { return m_services; }
    Sidebar *sidebar() const { return m_sidebar; }
    // The page shown now.
    QWidget *page() const { return m_page; }
    QWidget *pageCard() const { return m_card; }
    SettingsLayer *settingsLayer() const { return m_layer; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Builds the page the hub asks for when it differs from the one shown.
    void content();

    AppServices &m_services;
    Sidebar *m_sidebar;
    QWidget *m_card;
    SettingsLayer *m_layer;
    QPointer<QWidget> m_page;
    QString m_pageKey;
    // Pages replaced while a sheet of theirs held the user's input, by key.
    QHash<QString, QPointer<QWidget>> m_setAside;
};

} // namespace vellora
