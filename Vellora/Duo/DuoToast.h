#pragma once

#include <QPoint>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

namespace vellora {

class Spinner;

// The short result message over the free-notes editor area: a capsule with
// a tick or a warning sign. The page places it and decides when it goes; it
// slides in from the top edge and back out, fading, unless motion is reduced.
class DuoToast : public QWidget {
    Q_OBJECT

public:
    explicit DuoToast(QWidget *parent = nullptr);

    bool ok() const { return m_ok; }
    const QString &text() const { return m_text; }
    // A new text while shown takes the capsule to its new size over the
    // toast's time; the text itself changes at once.
    void setMessage(bool ok, const QString &text);
    // A job still running (a PDF being written): the spinner turns where
    // the sign would be, until the result's message replaces it.
    void setBusy(bool busy);
    bool busy() const { return m_busy; }
    // Where it rests once in, by the centre of its top edge; above that,
    // off the top edge, it comes from.
    void setResting(int centreX, int top);
    void present();
    // Hidden at the end of the way out (at once without motion).
    void dismiss();
    bool isLeaving() const { return m_leaving; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void follow();
    QRectF signRect() const;

    bool m_ok = true;
    bool m_busy = false;
    Spinner *m_spinner = nullptr;
    QString m_text;
    int m_centreX = 0;
    int m_top = 0;
    double m_shown = 1; // 0 out of sight above, 1 at rest
    bool m_leaving = false;
    QVariantAnimation m_motion;
    QVariantAnimation m_resize;
};

} // namespace vellora
