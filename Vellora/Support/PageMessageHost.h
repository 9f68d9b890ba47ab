#pragma once

#include <QList>
#include <QString>
#include <QUrl>

class QWidget;

namespace vellora {

// A page, or a card with a message line of its own, that tells the user in
// its usual way (a banner, a toast, an alert) how an action started inside
// it went wrong. Controls deep in a page reach it through their parents.
class PageMessageHost {
public:
    virtual ~PageMessageHost() = default;
    virtual void showFailure(const QString &message) = 0;

    // Tells the nearest host at or above `from`; false when there is none.
    static bool tell(QWidget *from, const QString &message);
    // Shows the files in the file manager; when nothing could show them,
    // says so, with where the first one is, on the page of `from`.
    static void reveal(QWidget *from, const QList<QUrl> &files);
    // Starts the calendar program; when nothing could start, says so on the
    // page of `from`, with where the calendar files are.
    static void openCalendarApp(QWidget *from);
};

} // namespace vellora
