#pragma once

#include <QWidget>

#include <optional>

namespace vellora {

class ThemedLabel;

// The count beside a page title, on a raised capsule.
class CountCapsule : public QWidget {
    Q_OBJECT

public:
    static constexpr double fixedHeight = 18;
    static constexpr double padding = 6;

    explicit CountCapsule(int count, QWidget *parent = nullptr);
    int count() const { return m_count; }
    void setCount(int count);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_count;
};

// The title row at the top of a page: title, optional count and subtitle,
// and the page's own controls at the trailing end.
class PageHeader : public QWidget {
    Q_OBJECT

public:
    PageHeader(const QString &title, std::optional<int> count = std::nullopt,
               std::optional<QString> subtitle = std::nullopt, QWidget *trailing = nullptr,
               QWidget *parent = nullptr);

    ThemedLabel *titleLabel() const { return m_title; }
    CountCapsule *countCapsule() const { return m_count; }
    ThemedLabel *subtitleLabel() const { return m_subtitle; }

private:
    ThemedLabel *m_title = nullptr;
    CountCapsule *m_count = nullptr;
    ThemedLabel *m_subtitle = nullptr;
};

} // namespace vellora
