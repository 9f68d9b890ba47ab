/*
 * Shows three status lines, each a coloured dot with text, and keeps them in step with settings,
 * connectivity and calendar access. Change signals from those services all lead to one refresh,
 * which recomputes every line and compares it with the copy held by its row widget. Only a line
 * that differs is stored and repainted. The widgets hold the sole copy of what is displayed, so
 * reading the shown lines back goes through them.
 */
#include "Manager/StatusFooter.h"

#include "Platform/OnDeviceLLM.h"
#include "Services/AIService.h"
#include "Services/CalendarService.h"
#include "Support/Appearance.h"
#include "Support/NetworkMonitor.h"
#include "Support/SettingsStore.h"
#include "Support/Theme.h"

#include <QPainter>
#include <QVBoxLayout>

namespace vellora {

namespace {

// A 6-pixel dot and one line of text.
class FooterRow : public QWidget {
public:
    explicit FooterRow(QWidget *parent = nullptr) : QWidget(parent)
    {
        setFixedHeight(QFontMetrics(Theme::meta()).height());
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // Assigning this does not repaint; the writer must call update() afterwards.
    StatusFooter::Row row;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor dot = row.ok ? Theme::positive().color() : Theme::text3().withAlpha(0.5).color();
        painter.setPen(Qt::NoPen);
        painter.setBrush(dot);
        // Centres the dot vertically: in a row 16 high its top is at 5 and its bottom at 11.
        painter.drawEllipse(QRectF(0, height() / 2.0 - 3, 6, 6));
        painter.setFont(Theme::meta());
        painter.setPen(Theme::text3().color());
        // Text starts at 14, the 6-pixel dot plus a gap of 8.
        const QRectF textBox(14, 0, width() - 14, height());
        const QString text = QFontMetrics(Theme::meta()).elidedText(row.text, Qt::ElideRight, int(textBox.width()));
        painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, text);
    }
};

} // namespace

// The services are kept as references, so they must outlive the footer. A null onDevice selects
// the shared model.
StatusFooter::StatusFooter(SettingsStore &settings, NetworkMonitor &network, CalendarService &calendar,
                           OnDeviceLLM *onDevice, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_network(network)
    , m_calendar(calendar)
    , m_onDevice(onDevice ? *onDevice : OnDeviceLLM::shared())
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 0, 10, 16);
    column->setSpacing(5);
    for (int i = 0; i < 3; ++i) {
        auto *row = new FooterRow;
        m_rows.append(row);
        column->addWidget(row);
    }
    // The braced list compiles only while these signals have the same signature.
    for (auto signal :
         {&SettingsStore::parseModeChanged, &SettingsStore::llmModelChanged, &SettingsStore::useOnDeviceModelChanged,
          &SettingsStore::apiKeyChanged, &SettingsStore::llmBaseURLChanged})
        connect(&settings, signal, this, &StatusFooter::refresh);
    connect(&network, &NetworkMonitor::isOnlineChanged, this, &StatusFooter::refresh);
    connect(&calendar, &CalendarService::authorizedChanged, this, &StatusFooter::refresh);
    // New colours leave the text and state equal, so refresh() would skip the repaint; the rows
    // are updated directly.
    connect(&Appearance::shared(), &Appearance::changed, this, [this] {
        for (QWidget *row : m_rows)
            row->update();
    });
    refresh();
}

StatusFooter::Row StatusFooter::network() const
{
    const bool online = m_network.isOnline();
    return {online ? QStringLiteral("网络已连接") : QStringLiteral("离线模式"), online};
}

// The first match wins: local-only mode, then a ready cloud model, then an available and enabled
// on-device model, else offline rules.
QString StatusFooter::parserText() const
{
    if (m_settings.parseMode() == ParseMode::localOnly)
        return QStringLiteral("解析：离线规则");
    if (AIService::cloudReady(m_settings, m_network.isOnline()))
        return QStringLiteral("解析：") + m_settings.llmModel();
    if (m_onDevice.isAvailable() && m_settings.useOnDeviceModel())
        return QStringLiteral("解析：端侧模型");
    return QStringLiteral("解析：离线规则");
}

// The dot follows cloud readiness, so the on-device text comes with a dim dot.
StatusFooter::Row StatusFooter::parser() const
{
    return {parserText(), AIService::cloudReady(m_settings, m_network.isOnline())};
}

StatusFooter::Row StatusFooter::calendar() const
{
    const bool authorized = m_calendar.authorized();
    return {authorized ? QStringLiteral("日历已授权") : QStringLiteral("日历未授权"), authorized};
}

QList<StatusFooter::Row> StatusFooter::shown() const
{
    QList<Row> rows;
    // The cast holds because the constructor puts nothing but FooterRow objects in m_rows.
    for (QWidget *widget : m_rows)
        rows.append(static_cast<FooterRow *>(widget)->row);
    return rows;
}

void StatusFooter::refresh()
{
    // This order fixes which line each row shows, from top to bottom.
    const Row rows[] = {network(), parser(), calendar()};
    for (int i = 0; i < 3; ++i) {
        auto *row = static_cast<FooterRow *>(m_rows[i]);
        if (row->row == rows[i])
            continue;
        row->row = rows[i];
        row->update();
    }
}

} // namespace vellora
