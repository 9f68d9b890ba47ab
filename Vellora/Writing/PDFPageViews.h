#pragma once

#include "records/Notes.h"

#include <QPointF>
#include <QString>

class QPainter;

namespace vellora {

// The pieces of a printed minutes record that are not Markdown: its header,
// its meeting, the titles of the attachment sections and one attachment row.
// They are only ever drawn into a PDF page at the print width, in the light
// look; each paints itself and sizes its height to the width it is given.
// They are plain painters, not widgets, and read no shared state when they
// draw (dates and sizes are written out when they are made), so that a
// document is drawn off the main thread.
class PDFPageView {
public:
    PDFPageView() = default;
    virtual ~PDFPageView() = default;
    PDFPageView(const PDFPageView &) = delete;
    PDFPageView &operator=(const PDFPageView &) = delete;

    // The height at a width, which later paints use.
    double layoutAt(double width);
    // Draws at the laid-out width straight into the painter, as vectors.
    void paintAt(QPainter &painter, QPointF origin) const;

protected:
    // Measures (painter null) or draws at the width; returns the height.
    virtual double draw(QPainter *painter, double width) const = 0;

private:
    double m_width = 0;
};

class PDFHeader : public PDFPageView {
public:
    explicit PDFHeader(halvero::MeetingNote note);
    // The printed title: an empty one has a stand-in.
    QString titleText() const;

protected:
    double draw(QPainter *painter, double width) const override;

private:
    halvero::MeetingNote m_note;
    QString m_date;
    QString m_updated;
};

class PDFMeetingCard : public PDFPageView {
public:
    explicit PDFMeetingCard(halvero::NoteMeetingLink link);
    // Day, time range, place and calendar, as far as the link has them.
    static QString detail(const halvero::NoteMeetingLink &link);

protected:
    double draw(QPainter *painter, double width) const override;

private:
    halvero::NoteMeetingLink m_link;
    QString m_detail;
};

class PDFSectionTitle : public PDFPageView {
public:
    PDFSectionTitle(QString title, int count);
    const QString &title() const { return m_title; }
    int count() const { return m_count; }

protected:
    double draw(QPainter *painter, double width) const override;

private:
    QString m_title;
    int m_count;
};

class PDFAttachmentRow : public PDFPageView {
public:
    explicit PDFAttachmentRow(halvero::NoteAttachment attachment);
    // Playing time, size and place inside the record folder.
    static QString meta(const halvero::NoteAttachment &attachment);
    const halvero::NoteAttachment &attachment() const { return m_attachment; }

protected:
    double draw(QPainter *painter, double width) const override;

private:
    halvero::NoteAttachment m_attachment;
    QString m_meta;
};

} // namespace vellora
