#pragma once

#include <QList>
#include <QScrollArea>
#include <QString>

#include <utility>

namespace vellora {

// The help page: what the ball's gestures do, sentences to try, and how the
// minutes, ideas, free notes, universe and remote work, then offline use.
// Static texts only.
class HelpView : public QScrollArea {
    Q_OBJECT

public:
    using Pair = std::pair<QString, QString>;
    struct Card {
        QString title;
        QList<Pair> items;
    };

    static constexpr int maxWidth = 760;

    explicit HelpView(QWidget *parent = nullptr);

    // The seven tables in page order.
    static QList<Card> cards();
    static QString offlineText();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *card(const QString &title, const QList<Pair> &items);
};

} // namespace vellora
