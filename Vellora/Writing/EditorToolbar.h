#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>

class QTimer;

namespace vellora {

class EditorProxy;

// The formatting row above a Markdown editor. Formatting goes through the
// page's proxy; the picture, file and AI buttons call the page. Ctrl+B,
// Ctrl+I and Ctrl+K work anywhere in the toolbar's window while it is shown.
class EditorToolbar : public QWidget {
    Q_OBJECT

public:
    static constexpr int rowHeight = 30;
    static constexpr int spacing = 2;

    EditorToolbar(EditorProxy *proxy, std::function<void()> onImage, std::function<void()> onFile, bool aiBusy = false,
                  std::function<void()> onAI = {}, QWidget *parent = nullptr);

    void setAIBusy(bool busy);
    // Null when the page offers no AI tidy-up.
    QAbstractButton *aiButton() const { return m_aiButton; }
    // A control by its tooltip, for tests and the page.
    QAbstractButton *button(const QString &help) const;

    // The fenced block the code button inserts around the selected text.
    static QString codeBlock(const QString &selected);

private:
    void codeBlockAction();

    QPointer<EditorProxy> m_proxy;
    QAbstractButton *m_aiButton = nullptr;
};

// A square text button ("H1"): semibold caption, a raised square on hover.
class ToolbarText : public QAbstractButton {
    Q_OBJECT

public:
    ToolbarText(const QString &text, const QString &help, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_hover = false;
};

// The accent capsule that starts the AI tidy-up; a spinner and "整理中…"
// while busy, when it cannot be clicked.
class AIButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit AIButton(QWidget *parent = nullptr);
    void setBusy(bool busy);
    bool busy() const { return m_busy; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString label() const;

    bool m_busy = false;
    bool m_hover = false;
    int m_spin = 0;
    QTimer *m_spinner;
};

} // namespace vellora
