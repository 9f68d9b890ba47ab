/*
 * Supplies fixed input for renderer tests and turns widgets into picture files. The sample text
 * and the drawn whiteboard have the same content on each call, while saveRender paints a widget at
 * double resolution and stores it in the folder renderFolder creates beside the test program.
 */
#include "RendererSample.h"

#include "Support/Theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QWidget>

namespace vellora::testing {

QString sampleMarkdown()
{
    // Names two pictures by relative path; neither is created here.
    return QStringLiteral(
        "# 产品评审会纪要\n"
        "\n"
        "> 时间：今天 14:00 – 15:00\n"
        "> 地点：3 号会议室\n"
        "> 参会：设计师、工程师、产品经理\n"
        "\n"
        "## 议题\n"
        "\n"
        "1. 新版首页的信息架构\n"
        "2. 会议纪要功能的**范围**和上线节奏\n"
        "3. 录音转写是否放进 1.2\n"
        "\n"
        "## 结论\n"
        "\n"
        "- 首页保留快捷入口，列表按时间分组\n"
        "  - 今天、过去 7 天、过去 30 天\n"
        "- 纪要支持 Markdown、图片和录音，*阅读模式默认打开*\n"
        "- 转写放到 1.3，先保证 `原始文件` 完整保存，~~手动备份~~\n"
        "\n"
        "![](assets/白板.png)\n"
        "\n"
        "| 事项 | 负责人 | 截止 |\n"
        "| :--- | :---: | ---: |\n"
        "| 交互稿 | 设计师 | 周三 |\n"
        "| 存储方案 | 工程师 | 周五 |\n"
        "\n"
        "## 待办\n"
        "\n"
        "- [x] 整理评审意见\n"
        "- [ ] 输出交互稿 v2\n"
        "- [ ] 确认附件大小上限\n"
        "\n"
        "```swift\n"
        "let root = \"~/Vellora/会议纪要\"\n"
        "```\n"
        "\n"
        "> [!rero] 12月16日 · 3 条参考\n"
        "> 这一段由 ~~草稿~~ 口述整理而来，详见 [评审记录](https://example.com/review)。\n"
        "\n"
        "---\n"
        "\n"
        "![白板旧照](assets/旧照.png)");
}

QImage whiteboard(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(0xF7, 0xF7, 0xF2));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x2D, 0x6C, 0xDF), 4));
    // Shapes scale with the image but keep fixed margins and pen widths: at 640 by 320 this box
    // starts at (40, 40) and measures 224 by 128, and the line below runs from (288, 96) to (544,
    // 224).
    painter.drawRoundedRect(QRectF(40, 40, width * 0.35, height * 0.4), 12, 12);
    painter.setPen(QPen(QColor(0xD9, 0x4C, 0x3D), 4));
    painter.drawLine(QPointF(width * 0.45, height * 0.3), QPointF(width * 0.85, height * 0.7));
    painter.setPen(QPen(QColor(0x33, 0x33, 0x33), 3));
    painter.drawEllipse(QPointF(width * 0.7, height * 0.3), 40, 40);
    return image;
}

QString renderFolder()
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/renderer");
    // Succeeds also when the folder already exists, so repeated calls are fine.
    QDir().mkpath(folder);
    return folder;
}

QString saveRender(QWidget &widget, const QString &name)
{
    const QSize size = widget.size();
    // Two pixels per logical unit: a 300 by 200 widget gives a 600 by 400 image. The ratio set
    // next lets the widget paint in its own coordinates and still fill it.
    QImage image(size * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Theme::canvas().color());
    // DrawChildren alone leaves out the window background, so the canvas colour filled above shows
    // wherever the widget paints nothing.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QString path = renderFolder() + u'/' + name + QStringLiteral(".png");
    image.save(path);
    return path;
}

} // namespace vellora::testing
