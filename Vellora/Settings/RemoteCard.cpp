/*
 * Builds the settings card of the Bluetooth remote and keeps its rows in step with RemoteControl
 * and SettingsStore. The constructor lays the rows out once; after that refresh reads the service
 * and the settings and changes only texts and visibility. It runs when the service reports a
 * change, when the stored switch changes, when the card is shown and once a second. The static
 * functions hold the wording and the rules and work on plain values, so refresh only passes the
 * current state through them.
 */
#include "Settings/RemoteCard.h"

#include "Support/RowDivider.h"
#include "Support/SettingRow.h"
#include "Support/StatusPill.h"
#include "Services/RemoteControl.h"
#include "Support/AccentStore.h"
#include "Support/AppButton.h"
#include "Support/SettingsStore.h"
#include "Support/SmallSwitch.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"
#include "Support/ThemedLabel.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QStandardPaths>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vellora {

using halvero::XiaomiRemote::Key;

// The key that arrived last, in the accent colour on a light capsule.
class KeyChip : public QWidget {
public:
    static constexpr int height = 26;
    static constexpr int padding = 10;
    static constexpr int spacing = 6;
    static constexpr double iconSize = 11;

    // Paints its own capsule, so a new label needs both a new layout pass and a repaint.
    void setLabel(const QString &label)
    {
        m_label = label;
        // The width depends on the text, so the layout has to ask for sizeHint again; a repaint
        // alone would leave the chip at the old label's width.
        updateGeometry();
        update();
    }
    QSize sizeHint() const override
    {
        // A label 30 px wide gives 10 * 2 + 11 + 6 + 30 = 67 px. The font has to be the one
        // paintEvent sets, or the text would no longer match the measured width.
        const int text = QFontMetrics(Theme::bodyMedium()).horizontalAdvance(m_label);
        return {padding * 2 + int(iconSize) + spacing + text, height};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor accent = AccentStore::shared().color(1).color();
        QColor fill = accent;
        fill.setAlphaF(0.12f);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        // Here height is the class constant, 26, which hides QWidget::height(); half of it as the
        // radius gives fully round ends.
        p.drawRoundedRect(QRectF(rect()), height / 2.0, height / 2.0);
        const QPixmap icon = Symbols::pixmap(u"dot.radiowaves.left.and.right"_s, iconSize, accent, devicePixelRatioF());
        // iconSize is a double, so the division keeps its half pixel: (26 - 11) / 2 = 7.5.
        p.drawPixmap(QRectF(padding, (height - iconSize) / 2, iconSize, iconSize), icon, QRectF(icon.rect()));
        p.setPen(accent);
        p.setFont(Theme::bodyMedium());
        p.drawText(QRectF(padding + iconSize + spacing, 0, width(), height), Qt::AlignVCenter | Qt::AlignLeft,
                   m_label);
    }

private:
    QString m_label;
};

namespace {

constexpr int cellWidth = 120;
constexpr double tableCorner = 10;

AppButton *smallButton(const QString &text, bool prominent)
{
    auto *button = new AppButton(text, prominent);
    button->setControlSize(ControlSize::small);
    return button;
}

// Packs several widgets into the one control that a SettingRow takes. The layout makes the row
// their parent, so they are deleted with it. Hidden widgets take no room there, which lets refresh
// swap pills and buttons in place.
QWidget *controlRow(std::initializer_list<QWidget *> widgets)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (QWidget *w : widgets)
        layout->addWidget(w, 0, Qt::AlignVCenter);
    return row;
}

// The key table's outline and header band.
class KeyTable : public QWidget {
public:
    // The cells are real labels in a grid, while the header band, the dividing lines and the
    // outline are painted behind them in paintEvent.
    KeyTable()
    {
        auto *grid = new QGridLayout(this);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(0);
        grid->setColumnMinimumWidth(0, cellWidth);
        grid->setColumnStretch(1, 1);
        auto cell = [](const QString &text, QFont::Weight weight, DynamicColor colour, bool wrap) {
            auto *label = new ThemedLabel(text, Theme::font(12.5, weight), colour);
            label->setContentsMargins(12, 8, 12, 8);
            label->setWordWrap(wrap);
            return label;
        };
        auto *keyHeader = cell(u"按键"_s, QFont::Medium, Theme::text2(), false);
        keyHeader->setFixedWidth(cellWidth);
        grid->addWidget(keyHeader, 0, 0);
        grid->addWidget(cell(u"作用"_s, QFont::Medium, Theme::text2(), false), 0, 1);
        // The band is painted rather than laid out, so its height comes from a header cell. Both
        // header cells have the same font and margins, so one stands for the two.
        m_headerHeight = keyHeader->sizeHint().height();
        int row = 1;
        // Each key takes two grid rows, a line and then its cells: the first key has its line in
        // row 1 and its cells in row 2, the second has rows 3 and 4. The row number moves on once
        // after the line and once after the second cell.
        for (const auto &[key, function] : RemoteCard::keys()) {
            auto *line = new QWidget;
            // The widget itself stays empty and only reserves one pixel; paintEvent draws at its
            // geometry, so the lines stay right when a wrapped description makes a row taller.
            line->setFixedHeight(1);
            m_lines.append(line);
            grid->addWidget(line, row++, 0, 1, 2);
            auto *keyCell = cell(key, QFont::Medium, Theme::text(), false);
            keyCell->setFixedWidth(cellWidth);
            grid->addWidget(keyCell, row, 0);
            grid->addWidget(cell(function, QFont::Normal, Theme::text2(), true), row++, 1);
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The inset of half a pixel puts the centre of the 1 px pen on pixel centres, which keeps
        // the straight edges sharp and the whole stroke inside the widget.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), tableCorner, tableCorner);
        // The header band and the lines are plain rectangles and would stick out past the rounded
        // corners without the clip.
        p.setClipPath(shape);
        p.fillRect(QRectF(0, 0, width(), m_headerHeight), Theme::raised().color());
        for (QWidget *line : m_lines)
            p.fillRect(line->geometry(), Theme::cardBorder().color());
        // The clip path runs along the middle of the outline, so it has to go before the outline
        // is drawn, or the outer half of the stroke would be cut off.
        p.setClipping(false);
        p.setPen(QPen(Theme::cardBorder().color(), 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(shape);
    }

private:
    QList<QWidget *> m_lines;
    int m_headerHeight = 0;
};

// A rounded band in the warning red.
class WarningBand : public QWidget {
public:
    WarningBand()
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(10);
        auto *icon = new QLabel;
        icon->setPixmap(Symbols::pixmap(u"exclamationmark.triangle.fill"_s, 14, Theme::negative().color(),
                                        devicePixelRatioF()));
        row->addWidget(icon, 0, Qt::AlignTop);
        auto *column = new QVBoxLayout;
        column->setSpacing(3);
        column->addWidget(new ThemedLabel(u"澜序正在从移动盘里运行"_s, Theme::bodyMedium(), Theme::text()));
        auto *text = new ThemedLabel(u"请把澜序复制到本机、推出移动盘，再从本机打开。否则推出移动盘时应用会退出。"_s,
                                     Theme::caption(), Theme::text2());
        text->setWordWrap(true);
        column->addWidget(text);
        row->addLayout(column, 1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = Theme::negative().color();
        // A faint tint of the same red as the icon, so the text on it stays readable.
        fill.setAlphaF(0.08f);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()), tableCorner, tableCorner);
    }
};

} // namespace

const QList<QPair<QString, QString>> &RemoteCard::keys()
{
    // Built on the first call and kept from then on, so the returned reference stays valid.
    // KeyTable shows the pairs in this order.
    static const QList<QPair<QString, QString>> table = {
        {u"语音键"_s, u"按住说、松开结束；窗口在前台时给当前界面输入，否则用小球"_s},
        {u"开关键"_s, u"打开 / 关闭澜序窗口"_s},
        {u"上 / 下"_s, u"切换左侧菜单（设置里切换分组）"_s},
        {u"左 / 右"_s, u"在右侧列表和按钮里选择"_s},
        {u"确认"_s, u"打开 / 执行选中的元素"_s},
        {u"返回"_s, u"退一级，退到头最小化"_s},
        {u"主页"_s, u"回到会议日程"_s},
        {u"菜单"_s, u"打开设置"_s},
        {u"TV"_s, u"全屏 / 退出全屏"_s},
        {u"音量 + / \u2212"_s, u"调节系统音量"_s},
    };
    return table;
}

// The checks run from the broadest state down: a disabled remote says so even if it is still
// connected, and the name and the shared note matter only once it is enabled and connected.
// Without a device name a general one is used.
QString RemoteCard::statusDetail(bool enabled, bool connected, const std::optional<QString> &name, bool openedShared)
{
    if (!enabled)
        return u"已关闭"_s;
    if (!connected)
        return u"打开遥控器（按任意键唤醒）后会自动连上"_s;
    QString text = name.value_or(u"小米蓝牙遥控器"_s);
    if (openedShared)
        text += u" · 遥控器被其他工具占用，开关键可能还会触发系统动作"_s;
    return text;
}

// Missing access comes first and covers all values other than granted; blocked is looked at only
// when access is granted, because it then means that the permission has not taken effect yet.
QString RemoteCard::permissionDetail(RemoteAccess access, bool blocked)
{
    if (access != RemoteAccess::granted)
        return u"还没有权限，按键一个都收不到。先按说明装好澜序的设备规则，再点“重新授权”让它生效"_s;
    if (blocked)
        return u"权限已经打开，但还没生效：点“重启澜序”"_s;
    return u"遥控器在系统里是一个蓝牙键盘，读取它的按键需要这项权限。只读遥控器，不读你的键盘"_s;
}

std::optional<Key> RemoteCard::shownKey(const std::optional<Key> &key, const std::optional<QDateTime> &at,
                                        const QDateTime &now)
{
    // Both the key and its time are needed. A key from 7.999 s ago is still shown, one from
    // exactly 8 s ago is not.
    if (!key || !at || at->msecsTo(now) >= 8000)
        return std::nullopt;
    return key;
}

bool RemoteCard::runsFromRemovable(const QString &executable)
{
    // The closing slash makes these whole directory names: /media/disk/app matches,
    // /mediaplayer/app does not.
    return executable.startsWith(u"/media/"_s) || executable.startsWith(u"/run/media/"_s);
}

QStringList RemoteCard::bluetoothSettingsCommand()
{
    const QList<QStringList> candidates = {{u"gnome-control-center"_s, u"bluetooth"_s},
                                           {u"systemsettings"_s, u"kcm_bluetooth"_s},
                                           {u"blueman-manager"_s}};
    // The order decides when several are installed. The program comes back with its full path,
    // followed by the arguments after the first entry, which may be none; an empty list means that
    // no candidate was found.
    for (const QStringList &candidate : candidates) {
        const QString program = QStandardPaths::findExecutable(candidate.first());
        if (!program.isEmpty())
            return QStringList{program} + candidate.mid(1);
    }
    return {};
}

RemoteCard::RemoteCard(RemoteControl &remote, SettingsStore &settings, QWidget *parent)
    : SettingsCard(u"小米蓝牙遥控器"_s,
                   u"支持小米蓝牙遥控器 2 / 2 Pro。先在系统的蓝牙设置里配对（同时按住主页键和菜单键进入配对），连上后澜序会自动识别。"_s,
                   parent),
      remote(remote), settings(settings)
{
    setIcon(u"appletvremote.gen4.fill"_s);
    // Rows are appended in call order, so the band has to be added first to stand above the
    // switch.
    if (runsFromRemovable(QCoreApplication::applicationFilePath())) {
        addContent(new WarningBand);
        contentLayout()->addSpacing(8);
    }

    m_switch = new SmallSwitch(settings.remoteEnabled());
    // Inside the lambdas this-> is required, because the bare names would mean the constructor's
    // parameters, which are not captured.
    connect(m_switch, &QAbstractButton::toggled, this, [this](bool on) {
        // Nothing is started or stopped when the switch merely arrives at the value already
        // stored.
        if (on == this->settings.remoteEnabled())
            return;
        this->settings.setRemoteEnabled(on);
        if (on)
            this->remote.start();
        else
            this->remote.stop();
    });
    addContent(new SettingRow(u"启用遥控器"_s, u"语音键说话、方向键操作界面、开关键打开 / 关闭澜序"_s, m_switch));
    addContent(new RowDivider);

    m_connectedPill = new StatusPill(u"已连接"_s, true);
    m_missingPill = new StatusPill(u"未检测到"_s, false);
    auto *bluetooth = smallButton(u"蓝牙设置…"_s, false);
    const QStringList command = bluetoothSettingsCommand();
    // The click handler takes the first entry of the command, which an empty list does not have,
    // so the button is hidden when no settings program was found.
    bluetooth->setVisible(!command.isEmpty());
    connect(bluetooth, &QAbstractButton::clicked, this,
            [command] { QProcess::startDetached(command.first(), command.mid(1)); });
    // The detail text starts empty; the label is kept so that refresh can fill it in. The
    // permission row below works the same way.
    auto *status = new SettingRow(u"连接状态"_s, QString(), controlRow({m_connectedPill, m_missingPill, bluetooth}));
    m_status = status->detailLabel();
    addContent(status);
    addContent(new RowDivider);

    m_reset = smallButton(u"重新授权"_s, true);
    connect(m_reset, &QAbstractButton::clicked, this, [this] { this->remote.resetAccess(); });
    m_allowedPill = new StatusPill(u"已允许"_s, true);
    m_relaunch = smallButton(u"重启澜序"_s, false);
    connect(m_relaunch, &QAbstractButton::clicked, this, [this] { this->remote.relaunchApp(); });
    auto *permission =
        new SettingRow(u"遥控器设备权限"_s, QString(), controlRow({m_reset, m_allowedPill, m_relaunch}));
    m_permission = permission->detailLabel();
    addContent(permission);
    addContent(new RowDivider);

    m_chip = new KeyChip;
    m_waiting = new ThemedLabel(QString(), Theme::caption(), Theme::text3());
    addContent(new SettingRow(u"按键测试"_s, u"按遥控器上任意键，这里会显示刚收到的是哪个键"_s,
                              controlRow({m_chip, m_waiting})));
    addContent(new RowDivider);

    contentLayout()->addSpacing(14);
    addContent(new KeyTable);
    contentLayout()->addSpacing(14);

    connect(&remote, &RemoteControl::changed, this, [this] { refresh(); });
    connect(&settings, &SettingsStore::remoteEnabledChanged, this, [this] {
        // The switch follows the store here; without the blocker setChecked would emit toggled and
        // run the handler above.
        const QSignalBlocker quiet(m_switch);
        m_switch->setChecked(this->settings.remoteEnabled());
        refresh();
    });
    // No signal marks the moment a key becomes 8 s old, so the tick is what makes the chip
    // disappear, at most about a second late.
    m_tick.setInterval(1000);
    connect(&m_tick, &QTimer::timeout, this, [this] { refresh(); });
    m_tick.start();
    // Comes last because refresh uses the labels, pills and buttons created above.
    refresh();
}

// Access is checked again before the rows are filled, so they show what the service holds after
// the check and not what it held when the card was last visible.
void RemoteCard::showEvent(QShowEvent *event)
{
    SettingsCard::showEvent(event);
    remote.refreshAccess();
    refresh();
}

// Pills and buttons are only shown or hidden, never rebuilt, so calling this often is cheap and
// keeps the signal connections.
void RemoteCard::refresh(const QDateTime &now)
{
    const bool connected = remote.connected();
    m_status->setText(statusDetail(settings.remoteEnabled(), connected, remote.deviceName(), remote.openedShared()));
    m_connectedPill->setVisible(connected);
    m_missingPill->setVisible(!connected);

    const bool granted = remote.access() == RemoteAccess::granted;
    m_permission->setText(permissionDetail(remote.access(), remote.blocked()));
    // Without access only the reset button shows. With access that is still blocked, reset and
    // relaunch show together. With working access only the allowed pill is left.
    m_reset->setVisible(!granted || remote.blocked());
    m_allowedPill->setVisible(granted && !remote.blocked());
    m_relaunch->setVisible(granted && remote.blocked());

    // The chip and the waiting text take turns: exactly one of them is visible. The label is set
    // only for a current key, so a hidden chip keeps its old text until the next one.
    const std::optional<Key> key = shownKey(remote.lastKey(), remote.lastKeyAt(), now);
    if (key)
        m_chip->setLabel(halvero::XiaomiRemote::label(*key));
    m_chip->setVisible(key.has_value());
    m_waiting->setText(connected ? u"等待按键…"_s : u"未连接"_s);
    m_waiting->setVisible(!key);
}

} // namespace vellora
