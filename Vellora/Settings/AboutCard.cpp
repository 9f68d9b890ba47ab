/*
 * Builds the settings card with the app's icon, version, developer and contact details. The
 * constructor decides which rows exist: the e-mail row needs a non-empty address and the code
 * block a readable image in the resources. Build-time macros supply the version, developer and
 * default address. After construction the copy button's label is what changes here: copyEmail()
 * switches it and a timer from m_timers switches it back.
 */
#include "Settings/AboutCard.h"

#include "Ball/BallView.h"
#include "BuildInfo.h"
#include "Support/RowDivider.h"
#include "Support/SettingRow.h"
#include "Platform/Workspace.h"
#include "Support/AppButton.h"
#include "Support/CardSurface.h"
#include "Support/SettingsStore.h"
#include "Support/Theme.h"
#include "Support/ThemedLabel.h"
#include "Support/TimerSource.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QPainterPath>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vellora {

namespace {

// Mouse selection lets the user copy the version, the developer or the address straight from the
// label.
ThemedLabel *selectable(const QString &text, const QFont &font)
{
    auto *label = new ThemedLabel(text, font, Theme::text2());
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// The contact code scaled to the card's width, on white, in a bordered
// rounded frame.
class ContactCodeView : public QWidget {
public:
    ContactCodeView(const QImage &image, QWidget *parent = nullptr) : QWidget(parent), m_image(image)
    {
        // The height follows the image's proportions: 680 by 850 pixels at a width of 340 gives
        // 425. An image of zero width falls back to a square, which avoids dividing by zero.
        const double height = image.width() > 0 ? AboutCard::contactCodeWidth * double(image.height()) / image.width()
                                                : AboutCard::contactCodeWidth;
        setFixedSize(AboutCard::contactCodeWidth, int(std::round(height)));
        setAccessibleName(QStringLiteral("企业微信联系二维码"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF box = QRectF(rect());
        QPainterPath clip;
        clip.addRoundedRect(box, 12, 12);
        painter.setClipPath(clip);
        // White goes under the image so that transparent parts of it do not show the card's
        // colour. The clip rounds both, and is switched off before the border so that it cannot
        // cut into the stroke.
        painter.fillRect(box, Qt::white);
        painter.drawImage(box, m_image);
        painter.setClipping(false);
        Card::paintBorder(painter, box, 12);
    }

private:
    QImage m_image;
};

} // namespace

AboutCard::AboutCard(std::unique_ptr<TimerSource> timers, QWidget *parent)
    : AboutCard(feedbackEmail(), std::move(timers), parent)
{
}

// Null timers are replaced by real ones. The address is trimmed first, so one of nothing but
// spaces counts as missing and gets no row.
AboutCard::AboutCard(const QString &email, std::unique_ptr<TimerSource> timers, QWidget *parent)
    : SettingsCard(QStringLiteral("关于软件"), std::nullopt, parent)
    , m_timers(timers ? std::move(timers) : std::make_unique<QtTimerSource>())
    , m_email(email.trimmed())
{
    auto *header = new QWidget;
    auto *headerRow = new QHBoxLayout(header);
    auto *icon = new MiniBall(44, BallMood::happy, std::nullopt, SettingsStore::shared());
    // The icon's shadow falls below and beside it, past the square the ball
    // takes, on both sides; the room it needs comes out of the padding and
    // the spacing where there is some. A widget cannot draw past the card's
    // left edge, so the ball moves in by its shadow's reach there: without
    // that room the shadow ended in a straight line on the left, and the
    // ball's own edge was cut off on a denser screen.
    const QMargins room = icon->shadowReach();
    icon->setShadowRoom(room);
    // The shadow's room is taken out of the usual 6 and 14 pixels and never goes below zero. A
    // reach of 4 above leaves a margin of 2, a reach of 10 below leaves 0, and a reach of 8 on the
    // right leaves a spacing of 6.
    headerRow->setContentsMargins(0, std::max(0, 6 - room.top()), 0, std::max(0, 6 - room.bottom()));
    headerRow->setSpacing(std::max(0, 14 - room.right()));
    headerRow->addWidget(icon);
    auto *names = new QVBoxLayout;
    // Centred on the ball rather than on its room, which is deeper below.
    names->setContentsMargins(0, 0, 0, std::max(0, room.bottom() - room.top()));
    names->setSpacing(3);
    names->addWidget(new ThemedLabel(QStringLiteral("澜序"), Theme::font(16, QFont::DemiBold), Theme::text()));
    names->addWidget(
        new ThemedLabel(QStringLiteral("会议日程、纪要和待办的桌面助手"), Theme::caption(), Theme::text3()));
    headerRow->addLayout(names);
    headerRow->addStretch(1);
    addContent(header);

    addContent(new RowDivider);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    addContent(new SettingRow(QStringLiteral("版本"), std::nullopt, selectable(version(), mono)));

    addContent(new RowDivider);
    addContent(new SettingRow(QStringLiteral("开发者"), std::nullopt, selectable(developer(), Theme::body())));

    // A build without an address shows no row rather than an invented one.
    if (!m_email.isEmpty()) {
        addContent(new RowDivider);
        // The two buttons exist only inside this branch; without an address both pointers stay
        // null, and code using them must allow for that.
        m_copyButton = new AppButton(QStringLiteral("复制"));
        m_composeButton = new AppButton(QStringLiteral("写邮件"));
        auto *mail = new QWidget;
        auto *mailRow = new QHBoxLayout(mail);
        mailRow->setContentsMargins(0, 0, 0, 0);
        mailRow->setSpacing(8);
        mailRow->addWidget(selectable(m_email, Theme::body()));
        for (AppButton *button : {m_copyButton, m_composeButton}) {
            button->setControlSize(ControlSize::small);
            mailRow->addWidget(button);
        }
        connect(m_copyButton, &QAbstractButton::clicked, this, &AboutCard::copyEmail);
        connect(m_composeButton, &QAbstractButton::clicked, this, [this] {
            // The URL is put together from its parts, so QUrl encodes the address as a path. A "?"
            // in it would stay part of the address instead of starting a query. If the result is
            // not valid, the click does nothing.
            QUrl url;
            url.setScheme(QStringLiteral("mailto"));
            url.setPath(m_email);
            if (url.isValid())
                Workspace::shared().open(url);
        });
        addContent(new SettingRow(QStringLiteral("邮箱"), QStringLiteral("反馈问题、提建议"), mail));
    }

    // Without a readable image the divider is left out along with the block, so the card does not
    // end in an empty section.
    if (const auto &code = contactCode()) {
        addContent(new RowDivider);
        auto *block = new QWidget;
        auto *column = new QVBoxLayout(block);
        column->setContentsMargins(0, 14, 0, 14);
        column->setSpacing(10);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(4);
        texts->addWidget(new ThemedLabel(QStringLiteral("企业微信"), Theme::font(14), Theme::text()));
        texts->addWidget(new ThemedLabel(QStringLiteral("用微信或企业微信扫码添加"), Theme::caption(), Theme::text3()));
        column->addLayout(texts);
        column->addWidget(new ContactCodeView(*code), 0, Qt::AlignLeft);
        addContent(block);
    }
}

AboutCard::~AboutCard() = default;

QString AboutCard::versionFrom(const QString &built)
{
    // Only an empty string gets the fallback. version() trims before it calls this, so a build
    // text of blanks also ends up as "1.0.5", while versionFrom(" ") on its own returns the blank.
    return built.isEmpty() ? QStringLiteral("1.0.5") : built;
}

QString AboutCard::version()
{
    return versionFrom(QStringLiteral(VELLORA_VERSION_TEXT).trimmed());
}

QString AboutCard::developer()
{
    return QStringLiteral(VELLORA_DEVELOPER_TEXT);
}

QString AboutCard::feedbackEmail()
{
    return QStringLiteral(VELLORA_FEEDBACK_EMAIL_TEXT).trimmed();
}

const std::optional<QImage> &AboutCard::contactCode()
{
    // The static is set on the first call and kept for the life of the process. A failed read is
    // kept too, as an empty optional, so the resource is not tried again.
    static const std::optional<QImage> image = []() -> std::optional<QImage> {
        QImageReader reader(QStringLiteral(":/about/contact-code.png"), "png");
        // The limit is in megabytes and static in QImageReader: it holds for later image reads in
        // the whole process as well, not for this reader alone. It has to be set before read(),
        // which checks it.
        reader.setAllocationLimit(64);
        const QImage read = reader.read();
        if (read.isNull())
            return std::nullopt;
        return read;
    }();
    return image;
}

void AboutCard::copyEmail()
{
    // This also guards the button: without an address m_copyButton is null, and setCopied() uses
    // it unchecked.
    if (m_email.isEmpty())
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(m_email);
    setCopied(true);
    // The pointer turns null when the card is destroyed, so a callback that comes after that does
    // nothing.
    QPointer<AboutCard> self(this);
    m_timers->schedule(copiedSeconds, [self] {
        if (self)
            self->setCopied(false);
    });
}

void AboutCard::setCopied(bool copied)
{
    m_copied = copied;
    m_copyButton->setText(copied ? QStringLiteral("已复制") : QStringLiteral("复制"));
    // The two labels differ in length, three characters against two, so the layout must ask for
    // the button's size again.
    m_copyButton->updateGeometry();
}

} // namespace vellora
