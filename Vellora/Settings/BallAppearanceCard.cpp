/*
 * Builds the settings card for the ball's colour, idle moves, halo, hover menu and taskbar icon.
 * Controls write to the settings store, and its change signals lead back to refresh(), which
 * brings the swatch rings, the hex text and the try button in line with the stored values. A
 * colour changed elsewhere therefore shows up here in the same way. Separately, a timer steps the
 * preview ball through a cycle of faces worked out from the clock. The settings are held by
 * reference and must outlive the card.
 */
#include "Settings/BallAppearanceCard.h"

#include "Ball/BallView.h"
#include "Support/RowDivider.h"
#include "Settings/SettingsControls.h"
#include "Support/SettingRow.h"
#include "Support/AccentStore.h"
#include "Support/AppButton.h"
#include "Support/AppNotifications.h"
#include "Support/Appearance.h"
#include "Support/Easing.h"
#include "Support/SmallSwitch.h"
#include "Support/Theme.h"
#include "Support/ThemedLabel.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace vellora {

namespace {

// A swatch widget is 22 + 2 * 3 = 28 pixels wide: the dot with room around it for the ring.
constexpr double swatchSide = 22;
constexpr double ringPadding = 3;
constexpr double ringWidth = 1.5;
constexpr double previewSize = 56;
// Leaves (72 - 56) / 2 = 8 pixels around the preview ball on each side.
constexpr int previewFrame = 72;
// 1 January 2001 UTC in seconds since 1970, where the face cycle starts.
constexpr qint64 referenceDate = 978307200;

// One preset colour; its selection ring fades in and out with a swatch click.
class Swatch : public QAbstractButton {
public:
    Swatch(QString name, BallColor colour, QWidget *parent) : QAbstractButton(parent), m_colour(colour)
    {
        const int side = int(swatchSide + 2 * ringPadding);
        setFixedSize(side, side);
        setCursor(Qt::PointingHandCursor);
        setToolTip(name);
        setAccessibleName(name);
        // The length comes from MiniBall, since the preview ball changes colour on the same click
        // as the ring.
        m_fade.setDuration(MiniBall::changeMs);
        m_fade.setEasingCurve(bubbleEasing());
        connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            // m_ring runs from 0 to 1 and is the opacity paintEvent() gives the ring; at 0 no ring
            // is drawn.
            m_ring = value.toDouble();
            update();
        });
    }
    BallColor colour() const { return m_colour; }
    bool selected() const { return m_selected; }
    double ring() const { return m_ring; }
    QVariantAnimation &fade() { return m_fade; }

    void setSelected(bool selected, bool animated)
    {
        setAccessibleDescription(selected ? u"已选中"_s : QString());
        const double target = selected ? 1 : 0;
        // Nothing to do when the state is unchanged and the ring is at its target or on its way
        // there. Without this, a refresh() caused by another setting would cut a running fade
        // short.
        if (selected == m_selected && (m_fade.state() == QAbstractAnimation::Running || m_ring == target))
            return;
        m_selected = selected;
        m_fade.stop();
        if (animated && !Motion::reduced()) {
            // Starts from the ring's present strength, not from 0 or 1. A swatch deselected when
            // its ring has reached 0.4 fades from 0.4 down, without a jump.
            m_fade.setStartValue(m_ring);
            m_fade.setEndValue(target);
            m_fade.start();
        } else {
            m_ring = target;
        }
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF ring(rect());
        const QRectF dot = ring.adjusted(ringPadding, ringPadding, -ringPadding, -ringPadding);
        painter.setPen(Qt::NoPen);
        painter.setBrush(toQColor(m_colour));
        painter.drawEllipse(dot);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(0, 0, 0, int(255 * 0.12)), 0.5));
        // Moving in by half the pen's width keeps the outline inside the dot. The ring below does
        // the same with 0.75 pixels, as its outer half would otherwise fall outside the widget.
        painter.drawEllipse(dot.adjusted(0.25, 0.25, -0.25, -0.25));
        if (m_ring > 0) {
            painter.setOpacity(m_ring);
            painter.setPen(QPen(Theme::text().color(), ringWidth));
            const double half = ringWidth / 2;
            painter.drawEllipse(ring.adjusted(half, half, -half, -half));
        }
    }

private:
    BallColor m_colour;
    bool m_selected = false;
    double m_ring = 0;
    QVariantAnimation m_fade;
};

// The free colour: a swatch of the current colour that opens the picker.
class CustomColourButton : public QAbstractButton {
public:
    explicit CustomColourButton(SettingsStore &settings, QWidget *parent)
        : QAbstractButton(parent), m_settings(settings)
    {
        setFixedSize(int(swatchSide + 2 * ringPadding), int(swatchSide + 2 * ringPadding));
        setCursor(Qt::PointingHandCursor);
        setToolTip(u"自定义颜色"_s);
        setAccessibleName(u"自定义"_s);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF dot = QRectF(rect()).adjusted(ringPadding, ringPadding, -ringPadding, -ringPadding);
        // A hue ring around the current colour says "any colour".
        QConicalGradient hues(dot.center(), 90);
        // Seven stops for six hue steps: the last one wraps back to hue 0 through fmod, so the
        // gradient closes without a seam.
        for (int i = 0; i <= 6; ++i)
            hues.setColorAt(i / 6.0, QColor::fromHsvF(std::fmod(i / 6.0, 1.0), 0.7, 0.95));
        painter.setPen(Qt::NoPen);
        painter.setBrush(hues);
        painter.drawEllipse(dot);
        painter.setBrush(toQColor(m_settings.ballColor()));
        // The inner circle is 22 - 2 * 4 = 14 pixels wide, which leaves a band of 4 pixels for the
        // hues.
        painter.drawEllipse(dot.adjusted(4, 4, -4, -4));
    }

private:
    SettingsStore &m_settings;
};

} // namespace

// The clock can be passed in, which makes the preview's face predictable; an empty one is replaced
// by the current UTC time. The widgets are all created before the final refresh(), because that
// call uses m_hex and m_try without checking them.
BallAppearanceCard::BallAppearanceCard(SettingsStore &settings, Clock clock, QWidget *parent)
    : SettingsCard(u"小球"_s, u"颜色同时用于悬浮球、侧栏和任务栏图标。会议提醒时小球仍会变红，方便一眼看到"_s, parent)
    , m_settings(settings)
    , m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
{
    auto *block = new QWidget;
    auto *blockRow = new QHBoxLayout(block);
    blockRow->setContentsMargins(0, 10, 0, 10);
    blockRow->setSpacing(18);
    auto *frame = new QWidget;
    frame->setFixedSize(previewFrame, previewFrame);
    m_preview = new MiniBall(previewSize, BallMood::idle, std::nullopt, settings, frame);
    // The frame has no layout, so the ball is placed by hand in its middle.
    m_preview->setGeometry(int((previewFrame - previewSize) / 2), int((previewFrame - previewSize) / 2),
                           int(previewSize), int(previewSize));
    blockRow->addWidget(frame);
    auto *colourColumn = new QVBoxLayout;
    colourColumn->setSpacing(10);
    colourColumn->addWidget(new ThemedLabel(u"颜色"_s, Theme::font(14), Theme::text()));
    colourColumn->addWidget(swatches());
    blockRow->addLayout(colourColumn);
    blockRow->addStretch(1);
    addContent(block);

    m_try = new AppButton(u"试一下"_s, false);
    m_try->setControlSize(ControlSize::small);
    // The click sends a signal through the shared notifications and does not touch this card's own
    // preview.
    connect(m_try, &QAbstractButton::clicked, this, [] { emit AppNotifications::shared().previewFidget(); });
    m_fidgets = SettingsControls::toggle(settings, &SettingsStore::ballFidgets, &SettingsStore::setBallFidgets,
                            &SettingsStore::ballFidgetsChanged);
    auto *fidgetControl = new QWidget;
    auto *fidgetRow = new QHBoxLayout(fidgetControl);
    fidgetRow->setContentsMargins(0, 0, 0, 0);
    fidgetRow->setSpacing(10);
    fidgetRow->addWidget(m_try);
    fidgetRow->addWidget(m_fidgets);
    addContent(new SettingRow(u"空闲小动作"_s, u"一段时间没理它，会弹跳几下、摇摇头或做个表情"_s, fidgetControl));
    addContent(new RowDivider);
    addContent(new SettingRow(u"星河光晕"_s, u"小球周围一圈缓缓转动的星尘，鼠标指上去会亮一点"_s,
                              SettingsControls::toggle(settings, &SettingsStore::ballHalo, &SettingsStore::setBallHalo,
                                          &SettingsStore::ballHaloChanged)));
    addContent(new RowDivider);
    addContent(new SettingRow(u"指向时展开菜单"_s, u"鼠标在小球上停一下，快捷菜单就从旁边拉出来；关掉后用右键打开"_s,
                              SettingsControls::toggle(settings, &SettingsStore::ballHoverMenu, &SettingsStore::setBallHoverMenu,
                                          &SettingsStore::ballHoverMenuChanged)));
    addContent(new RowDivider);
    addContent(new SettingRow(u"任务栏图标动起来"_s, u"打开窗口时，任务栏里的小球会眨眼、张望，偶尔跳一下"_s,
                              SettingsControls::toggle(settings, &SettingsStore::dockAnimated, &SettingsStore::setDockAnimated,
                                          &SettingsStore::dockAnimatedChanged)));

    connect(&settings, &SettingsStore::ballColorChanged, this, &BallAppearanceCard::refresh);
    connect(&settings, &SettingsStore::ballFidgetsChanged, this, &BallAppearanceCard::refresh);
    // The selection ring is painted in the theme's text colour, so a theme change needs a repaint
    // even though no selection changed.
    connect(&Appearance::shared(), &Appearance::changed, this, [this] {
        for (QAbstractButton *swatch : std::as_const(m_swatches))
            swatch->update();
    });
    m_faces.setInterval(faceSeconds1000);
    connect(&m_faces, &QTimer::timeout, this, &BallAppearanceCard::tick);
    m_faces.start();
    // Sets the first face now; otherwise the preview would wait a whole interval for the first
    // tick.
    m_preview->setExpression(previewFace(m_clock()));
    refresh();
}

std::optional<FidgetExpression> BallAppearanceCard::previewFace(const QDateTime &at)
{
    static const std::optional<FidgetExpression> cycle[] = {
        std::nullopt,          FidgetExpression::joy,     FidgetExpression::wink,
        FidgetExpression::surprised, FidgetExpression::curious, FidgetExpression::dizzy,
    };
    // Whole milliseconds: a fraction of a second in floating point would
    // put a change of face a step early or late.
    const qint64 elapsed = at.toMSecsSinceEpoch() - referenceDate * 1000;
    // Rounds down on both sides of the reference date, where plain integer division would round
    // towards zero and make the step around it twice as long. With an interval of 2000 ms, 5000 ms
    // gives step 2, the wink, and -1 ms gives step -1.
    const qint64 step = elapsed >= 0 ? elapsed / faceSeconds1000 : -((-elapsed + faceSeconds1000 - 1) / faceSeconds1000);
    // The remainder of a negative step is negative in C++, so 6 is added before the second modulo:
    // step -1 becomes index 5, the last face.
    const qint64 index = ((step % 6) + 6) % 6;
    return cycle[index];
}

BallColor BallAppearanceCard::ballColor(const QColor &colour)
{
    // An invalid colour has no usable channels and becomes the ink colour. A valid one is split
    // into channels from 0 to 1, so a red of 51 turns into 0.2.
    if (!colour.isValid())
        return BallColor::ink();
    // Through the 8-bit channels the picker works in, so that a picked
    // colour equal to a preset's hex is that preset exactly.
    const QColor rgb = colour.toRgb();
    return BallColor(rgb.red() / 255.0, rgb.green() / 255.0, rgb.blue() / 255.0);
}

void BallAppearanceCard::tick()
{
    // The face depends on the time alone, so a late or missed tick does not shift the cycle.
    m_preview->setExpression(previewFace(m_clock()), true);
}

double BallAppearanceCard::ring(int swatch) const
{
    // The cast holds because swatches() fills the list with Swatch objects. The index must lie
    // within the list, as at() does not accept others.
    return static_cast<Swatch *>(m_swatches.at(swatch))->ring();
}

QVariantAnimation &BallAppearanceCard::ringFade(int swatch) const
{
    return static_cast<Swatch *>(m_swatches.at(swatch))->fade();
}

void BallAppearanceCard::pickCustom(const QColor &colour)
{
    // Does not ask for a ring fade as a swatch click does. A picked colour equal to a preset still
    // selects that preset's swatch, since refresh() compares colours and not where they came from.
    m_settings.setBallColor(ballColor(colour));
}

QWidget *BallAppearanceCard::swatches()
{
    auto *holder = new QWidget;
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    for (const auto &[name, colour] : BallColor::presets()) {
        auto *swatch = new Swatch(name, colour, holder);
        connect(swatch, &QAbstractButton::clicked, this, [this, colour] {
            // A click on the current colour stops here, before the glide is requested, because no
            // colour change would follow to use it.
            if (m_settings.ballColor() == colour)
                return;
            m_preview->glideNextColourChange();
            // The flag is up only around the setter. refresh() reads it when ballColorChanged runs
            // it from inside setBallColor(), so changes from other places do not pick it up.
            m_animateRings = true;
            m_settings.setBallColor(colour);
            m_animateRings = false;
        });
        m_swatches.append(swatch);
        row->addWidget(swatch);
    }
    auto *rule = new RowDivider(Qt::Vertical, holder);
    rule->setFixedHeight(20);
    row->addWidget(rule);
    auto *custom = new CustomColourButton(m_settings, holder);
    connect(custom, &QAbstractButton::clicked, this, [this] {
        const QColor chosen = QColorDialog::getColor(toQColor(m_settings.ballColor()), window(), u"自定义"_s);
        // The dialog returns an invalid colour when it is cancelled. Checking here matters, as
        // ballColor() would turn that into ink and overwrite the user's choice.
        if (chosen.isValid())
            pickCustom(chosen);
    });
    // This button paints the stored colour straight from the settings and keeps no copy, so it has
    // to be repainted when that colour changes.
    connect(&m_settings, &SettingsStore::ballColorChanged, custom, qOverload<>(&QWidget::update));
    row->addWidget(custom);
    QFont mono = Theme::font(11);
    mono.setFamilies({u"monospace"_s});
    // The hint lets Qt pick another fixed-width font where the family name is not found.
    mono.setStyleHint(QFont::Monospace);
    m_hex = new ThemedLabel(QString(), mono, Theme::text3());
    row->addWidget(m_hex);
    row->addStretch(1);
    connect(&Appearance::shared(), &Appearance::changed, rule, qOverload<>(&QWidget::update));
    return holder;
}

void BallAppearanceCard::refresh()
{
    const BallColor current = m_settings.ballColor();
    bool preset = false;
    // The loop visits every swatch even after a match, because the one selected before must also
    // lose its ring.
    for (QAbstractButton *button : std::as_const(m_swatches)) {
        auto *swatch = static_cast<Swatch *>(button);
        swatch->setSelected(swatch->colour() == current, m_animateRings);
        preset = preset || swatch->selected();
    }
    m_hex->setText(current.hex());
    // The hex text is for custom colours; with a preset the ring already shows the choice.
    m_hex->setVisible(!preset);
    // Trying an idle move is possible only while idle moves are switched on, which is why the
    // fidget signal also leads here.
    m_try->setEnabled(m_settings.ballFidgets());
}

} // namespace vellora
