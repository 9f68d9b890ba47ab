#pragma once

#include <QImage>
#include <QObject>
#include <QString>

#include <functional>

class QLabel;
class QWidget;

namespace vellora {

// Keeps a widget's look as a picture while what it shows stays the same, for
// widgets whose class cannot keep it itself (Qt's labels, shared controls):
// a repaint that a page animating beneath asked for then only copies the
// picture. A paint under another key draws as usual; the picture is then
// taken outside the paint, once the event loop is back.
class LookKeeper : public QObject {
public:
    // Names everything the widget's drawing reads besides its size and the
    // pixel ratio.
    using Key = std::function<QString(const QWidget &)>;

    // Keeps the look of `widget` from now on (once per widget).
    static void keep(QWidget *widget, Key key);
    // Every label under `root`, plain text only.
    static void keepLabels(QWidget *root);
    static QString labelKey(const QWidget &label);
    // An IconButton whose tint stays as it was made: the tint is not
    // readable from outside, so a page that changes it must not keep it.
    static QString iconButtonKey(const QWidget &button);
    static bool kept(const QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    LookKeeper(QWidget *widget, Key key);
    QString currentKey(double ratio) const;
    void take();

    QWidget *m_widget;
    Key m_key;
    QString m_pictureKey;
    QImage m_picture;
    bool m_taking = false;
    bool m_scheduled = false;
};

} // namespace vellora
