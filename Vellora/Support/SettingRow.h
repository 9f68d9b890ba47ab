#pragma once

#include <QWidget>

#include <optional>

namespace vellora {

class ThemedLabel;

// One labelled row of a settings card: title and optional detail on the
// left, the control at the right end.
class SettingRow : public QWidget {
    Q_OBJECT

public:
    static constexpr int minimumHeight = 44;
    static constexpr int verticalPadding = 8;
    static constexpr int spacing = 16;
    static constexpr int minimumGap = 12;
    static constexpr double titleSize = 14;

    // The row takes over the control (none leaves the right end empty).
    SettingRow(const QString &title, std::optional<QString> detail, QWidget *control, QWidget *parent = nullptr);

    ThemedLabel *titleLabel() const { return m_title; }
    ThemedLabel *detailLabel() const { return m_detail; }
    QWidget *control() const { return m_control; }

private:
    ThemedLabel *m_title;
    ThemedLabel *m_detail = nullptr;
    QWidget *m_control;
};

} // namespace vellora
