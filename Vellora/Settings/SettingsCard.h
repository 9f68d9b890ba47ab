#pragma once

#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace vellora {

class ThemedLabel;

// A flat settings card: a title, the rows the caller adds (no background or
// border of their own), then an optional footnote that wraps to any height.
class SettingsCard : public QWidget {
    Q_OBJECT

public:
    static constexpr double titleSize = 19;
    static constexpr int spacing = 6;
    static constexpr int titleGap = 8;
    static constexpr int footnoteGap = 4;

    SettingsCard(const QString &title, std::optional<QString> footnote = std::nullopt, QWidget *parent = nullptr);

    // A symbol before the title, in the accent colour; an empty name removes it.
    void setIcon(const QString &symbol);
    QString icon() const;
    static constexpr int iconSide = 20;
    static constexpr int iconGap = 8;

    // Appends a row, divider or any other content below the last one.
    void addContent(QWidget *widget);
    QVBoxLayout *contentLayout() const { return m_content; }

    ThemedLabel *titleLabel() const { return m_title; }
    ThemedLabel *footnoteLabel() const { return m_footnote; }

private:
    QWidget *m_icon;
    ThemedLabel *m_title;
    QVBoxLayout *m_content;
    ThemedLabel *m_footnote = nullptr;
};

} // namespace vellora
