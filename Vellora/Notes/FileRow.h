#pragma once

#include "records/Notes.h"

#include <QIcon>
#include <QUrl>
#include <QWidget>

#include <functional>

namespace vellora {

class IconButton;

// An attachment that is neither picture nor recording: icon, name, size and
// an open button, on a card; a double click opens it too.
class FileRow : public QWidget {
    Q_OBJECT

public:
    FileRow(const halvero::NoteAttachment &attachment, const QUrl &url, std::function<void()> onRemove,
            QWidget *parent = nullptr);

    // The desktop theme's icon for the file's type (its own name, then its
    // generic one), else the document symbol.
    static QIcon iconFor(const QString &path);

    IconButton *openButton() const { return m_open; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    halvero::NoteAttachment m_attachment;
    QUrl m_url;
    std::function<void()> m_onRemove;
    QIcon m_icon;
    IconButton *m_open;
};

} // namespace vellora
