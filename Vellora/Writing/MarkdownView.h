#pragma once

#include "Writing/MDBlockView.h"
#include "Writing/MDContext.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace vellora {

class MDText;

// A Markdown text shown read-only: one painted widget of laid-out blocks
// that takes the width it is given and grows to its height (the embedding
// page scrolls). Text is selectable within a block and copied with Ctrl+C;
// links, task boxes and pictures react to clicks; wide code and tables
// scroll sideways with Shift+wheel.
class MarkdownView : public QWidget {
    Q_OBJECT

public:
    MarkdownView(const QString &source, const MDContext &ctx, QWidget *parent = nullptr);
    ~MarkdownView() override;

    const QString &source() const { return m_source; }
    void setSource(const QString &source);
    void setContext(const MDContext &ctx);
    // Print layout: code wraps, tables are drawn whole.
    void setPrintMode(bool printMode);

    // What a click on a link does.
    enum class LinkAction { opened, revealed, ignored };
    // Web and mail links open; a local file opens only inside the record's
    // folder (anything else there could be a program the desktop would run)
    // and is shown in the file manager otherwise; other schemes do nothing.
    static LinkAction openLink(const QString &href, const MDContext &ctx);

    // The laid-out blocks (after a layout at the widget's width).
    const MDBlockStack &blocks() const { return *m_blocks; }
    QString selectedText() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void rebuild();
    // Lays out exactly down to y = until at least; returns the height.
    double ensureLayout(double width, double until = 0) const;
    void clearSelection();

    QString m_source;
    MDContext m_ctx;
    bool m_printMode = false;
    std::unique_ptr<MDBlockStack> m_blocks;
    mutable double m_laidOutWidth = -1;
    mutable double m_laidOutUntil = -1;
    mutable double m_height = 0;

    MDHit m_press;
    QPointF m_pressPos;
    bool m_dragged = false;
    MDText *m_selectionText = nullptr;
    QPointF m_selectionOrigin;
    int m_selectionAnchor = 0;
};

} // namespace vellora
