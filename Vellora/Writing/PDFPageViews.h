#pragma once

#include "records/Notes.h"

#include <QString>
#include <QWidget>

class QPainter;

namespace vellora {

// The pieces of a printed minutes record that are not Markdown: its header,
// its meeting, the titles of the attachment sections and one attachment row.
// They are only ever drawn into a PDF page at the print width, in the light
// look; each paints itself and sizes its height to the width it is given.
class PDFPageView : public QWidget {
    Q_OBJECT

public:
    explicit PDFPageView(QWidget *parent = nullptr);

    // The height at a width, and the widget resized to it.
    double layoutAt(double width);
    // Draws at the laid-out width straight into the painter, so that a PDF
    // gets vectors (rendering the widget would go through a pixmap).
    void paintAt(QPainter &painter, QPointF origin) const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    // Measures (painter null) or draws at the width; returns the height.
    virtual double draw(QPainter *painter, double width) const = 0;
};

class PDFHeader : public PDFPageView {
    Q_OBJECT

public:
    explicit PDFHeader(halvero::MeetingNote note, QWidget *parent = nullptr);
    // The printed title: an empty one has a stand-in.
    QString titleText() const;

protected:
    double draw(QPainter *painter, double width) const override;

private:
    halvero::MeetingNote m_note;
};

class PDFMeetingCard : public PDFPageView {
    Q_OBJECT

public:
    explicit PDFMeetingCard(halvero::NoteMeetingLink link, QWidget *parent = nullptr);
    // Day, time range, place and calendar, as far as the link has them.
    static QString detail(const halvero::NoteMeetingLink &link);

protected:
    double draw(QPainter *painter, double width) const override;

private:
    halvero::NoteMeetingLink m_link;
};

class PDFSectionTitle : public PDFPageView {
    Q_OBJECT

public:
    PDFSectionTitle(QString title, int count, QWidget *parent = nullptr);
    const QString &title() const { return m_title; }
    int count() const { return m_count; }

protected:
    double draw(QPainter *painter, double width) const override;

private:
    QString m_title;
    int m_count;
};

class PDFAttachmentRow : public PDFPageView {
    Q_OBJECT

public:
    explicit PDFAttachmentRow(halvero::NoteAttachment attachment, QWidget *parent = nullptr);
    // Playing time, size and place inside the record folder.
    static QString meta(const halvero::NoteAttachment &attachment);
    const halvero::NoteAttachment &attachment() const { return m_attachment; }

protected:
    double draw(QPainter *painter, double width) const override;

private:
    halvero::NoteAttachment m_attachment;
};

} // namespace vellora
