#pragma once

#include "Writing/MDBlockView.h"
#include "Writing/MDText.h"

#include <QImage>
#include <QObject>
#include <QSize>

#include <optional>

namespace vellora {

// A picture of the record's folder or of the web, with its caption; a
// placeholder naming the source when it cannot be shown. On screen a picture
// is decoded off the window's thread and a spinner holds its place until it
// arrives. In print mode the view is made on the window's thread and laid
// out and painted by the export's worker: it reads the picture's header when
// laid out and decodes the picture, at the size it prints at the print
// resolution (never above its own pixels), each time it is painted, holding
// no pixels between pages.
class MDImageView : public MDBlockView {
public:
    static constexpr double maxHeight = 480;
    static constexpr double spinnerBox = 80;
    static constexpr double gap = 6;
    // Dots per inch a printed picture keeps.
    static constexpr double printResolution = 300;

    enum class State { local, loading, remote, missing };

    MDImageView(const QString &alt, const QString &src, const MDContext &ctx, bool printMode = false);
    ~MDImageView() override;

    double layout(double width) override;
    void paint(QPainter &painter, QPointF origin) const override;
    MDHit hit(QPointF point) override;

    State state() const { return m_state; }
    // Where the picture is drawn, in the block's coordinates.
    QRectF pictureRect() const { return m_picture; }
    // The placeholder's text.
    QString missingText() const;

private:
    MDText::Style placeholderStyle() const;
    void paintPlaceholder(QPainter &painter, const QRectF &box, const MDText &text) const;
    // The picture decoded for the painter's device, no larger than it prints
    // at the print resolution.
    QImage printedImage(const QPainter &painter, const QRectF &box) const;

    QString m_alt;
    QString m_src;
    State m_state = State::missing;
    bool m_notAFile = false; // the link names a pipe, device, folder or the like
    bool m_tooLarge = false; // the file is refused for its size
    QUrl m_file;
    QImage m_image;
    std::optional<QSize> m_printSize; // print mode: as the picture's header states it
    std::unique_ptr<MDText> m_missing;
    std::unique_ptr<MDText> m_caption;
    std::unique_ptr<QObject> m_guard; // ends a pending download's callback with the view
    QRectF m_picture;
    double m_width = 0;
    double m_captionTop = 0;
};

} // namespace vellora
