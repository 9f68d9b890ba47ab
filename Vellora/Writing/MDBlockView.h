#pragma once

#include "markdown/Markdown.h"
#include "Writing/MDContext.h"

#include <QPointF>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QPainter;

namespace vellora {

class MDText;

// What is under a point of a block.
struct MDHit {
    enum class Kind { none, text, link, task, image };
    Kind kind = Kind::none;
    MDText *text = nullptr; // text and link: the text under the point
    QPointF textOrigin;     // where that text sits, in the block's coordinates
    QString link;
    int line = -1;          // task: the item's line
    QUrl image;             // image: the local file
};

// One block of a rendered Markdown text: measures itself at a width and
// paints into any painter, on screen or into a PDF page (print mode: code
// wraps and tables are drawn whole instead of scrolling sideways).
class MDBlockView {
public:
    static constexpr double spacing = 14; // between the blocks of a stack

    MDBlockView(const MDContext &ctx, bool printMode) : m_ctx(ctx), m_printMode(printMode) {}
    virtual ~MDBlockView() = default;

    static std::unique_ptr<MDBlockView> make(const halvero::MDBlock &block, const MDContext &ctx,
                                             bool printMode = false);

    struct Callout {
        QString label;
        QString rest;
        bool operator==(const Callout &) const = default;
    };
    // A quote opening with "[!label]" is a callout.
    static std::optional<Callout> callout(const QList<halvero::MDBlock> &blocks);
    static double headingSize(int level);

    // Lays the block out at a width; returns its height.
    virtual double layout(double width) = 0;
    double height() const { return m_height; }
    virtual void paint(QPainter &painter, QPointF origin) const = 0;
    virtual MDHit hit(QPointF) { return {}; }
    // Shift+wheel over a wide block; true when it moved.
    virtual bool scrollSideways(QPointF, double) { return false; }

    // A height guess without laying out: a long note lays out what is on
    // screen first and guesses the rest until it is reached.
    double estimate(double width) const;

    // Called when the block's height may have changed by itself (a web
    // picture arrived).
    std::function<void()> onChange;

protected:
    void changed() const
    {
        if (onChange)
            onChange();
    }

    MDContext m_ctx;
    bool m_printMode;
    double m_height = 0;
    double m_estimateChars = 0; // characters of text
    double m_estimateRows = 1;  // lines, items or rows at least
    double m_estimateExtra = 0; // padding and pictures
};

// A vertical stack of blocks, as the renderer, quotes and callouts hold them.
class MDBlockStack {
public:
    MDBlockStack(const QList<halvero::MDBlock> &blocks, const MDContext &ctx, bool printMode, double spacing);

    double layout(double width);
    // Lays out exactly the blocks down to y = until (the rest are guessed);
    // later calls at the same width go on from where the last one stopped.
    // Returns the height with the guesses.
    double layoutUntil(double width, double until);
    // The next layoutUntil starts afresh (a block changed its height).
    void invalidate() { m_width = -1; }
    void paint(QPainter &painter, QPointF origin, double clipTop = -1e12, double clipBottom = 1e12) const;
    MDHit hit(QPointF point);
    bool scrollSideways(QPointF point, double dx);
    void setOnChange(const std::function<void()> &onChange);

    int count() const { return int(m_views.size()); }
    MDBlockView &at(int i) const { return *m_views[size_t(i)]; }
    double top(int i) const { return m_tops[size_t(i)]; }

private:
    int indexAt(double y) const;

    std::vector<std::unique_ptr<MDBlockView>> m_views;
    std::vector<double> m_tops;
    std::vector<double> m_heights;
    size_t m_exact = 0; // blocks laid out at m_width
    double m_width = -1;
    double m_spacing;
};

} // namespace vellora
