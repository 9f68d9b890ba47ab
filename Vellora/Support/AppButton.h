#pragma once

#include <QAbstractButton>
#include <QFont>
#include <QSize>
#include <QString>

namespace vellora {

class Spinner;

// How large a control is drawn, as the pages ask for it.
enum class ControlSize { mini, small, regular, large };

// The look of the pages' text buttons: prominent (filled with the text
// colour) or plain (surface with a hairline border), compact under a small or
// mini control size.
struct AppButtonStyle {
    bool prominent = false;
    ControlSize controlSize = ControlSize::regular;
    // A symbol drawn before the label; empty for none.
    QString symbol = {};
    // Keeps the symbol's place for a spinner that the button lays over it.
    bool busy = false;

    static constexpr double cornerRadius = 8;
    static constexpr double symbolSpacing = 5;

    bool compact() const { return controlSize == ControlSize::small || controlSize == ControlSize::mini; }
    QFont font() const;
    double horizontalPadding() const { return compact() ? 10 : 14; }
    double height() const { return compact() ? 26 : 32; }
    // Disabled wins over pressed.
    static double opacity(bool enabled, bool pressed) { return !enabled ? 0.45 : pressed ? 0.75 : 1.0; }

    QSize sizeFor(const QString &label) const;
    // Where the symbol (or the spinner) goes for a label in a rectangle.
    QRectF symbolRect(const QRectF &rect, const QString &label) const;
    void paint(QPainter &painter, const QRectF &rect, const QString &label, bool enabled, bool pressed) const;
};

// A text button in that look; the whole rounded rectangle takes clicks.
class AppButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit AppButton(const QString &text, bool prominent = false, QWidget *parent = nullptr);

    AppButtonStyle buttonStyle() const { return m_style; }
    void setProminent(bool prominent);
    void setControlSize(ControlSize size);
    void setSymbol(const QString &symbol);
    // A small turning spinner before the label while busy.
    void setBusy(bool busy);
    bool busy() const { return m_style.busy; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeSpinner();

    AppButtonStyle m_style;
    Spinner *m_spinner = nullptr;
};

} // namespace vellora
