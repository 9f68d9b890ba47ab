#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace vellora {

// The minutes page's result banner: a tinted rounded row with a symbol, the
// text (wrapped, never cut) and a close button. Green with a tick for a
// success, red with a warning sign otherwise.
class AIBanner : public QWidget {
    Q_OBJECT

public:
    // What the banner says; the page keeps at most one.
    struct Message {
        bool ok = false;
        QString text;
        bool busy = false; // still running: a spinner in place of the sign
        bool operator==(const Message &) const = default;
    };

    AIBanner(const Message &message, std::function<void()> onClose, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_ok;
};

} // namespace vellora
