#pragma once

#include <QLayout>
#include <QList>

namespace vellora {

// Items in reading order, wrapping onto a new line when the next one would
// pass the right edge. Every item keeps its ideal size; one wider than the
// line sits alone on its line, and a shorter one on the middle of its line.
class FlowLayout : public QLayout {
    Q_OBJECT
public:
    // The width used when nobody says how wide the layout may be.
    static constexpr int defaultWidth = 264;

    explicit FlowLayout(int spacing, QWidget *parent = nullptr);
    ~FlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

    // The size the items take within the available width.
    QSize sizeFor(int available) const;
    int spacing() const override { return m_spacing; }
    void setSpacing(int spacing) override;

private:
    QSize walk(const QRect &bounds, bool place) const;

    QList<QLayoutItem *> m_items;
    int m_spacing;
};

} // namespace vellora
