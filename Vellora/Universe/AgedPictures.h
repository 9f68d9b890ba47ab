#pragma once

#include <QHash>
#include <QImage>
#include <QSizeF>

namespace vellora {

// Pictures an animation makes ahead, each under a key, kept while its
// frames use them. Something moving on the galaxy passes through many
// sizes and places and comes back to them only after a turn: a picture no
// frame of the last two seconds used is dropped rather than kept for it.
class AgedPictures {
public:
    struct Picture {
        QImage image;
        QSizeF shown; // points, where the maker needs it
    };

    // Beyond `most` pictures they are all made afresh.
    explicit AgedPictures(qsizetype most) : m_most(most) {}

    // The picture kept under key, made by `make` when there is none. A
    // picture that could not be made is not kept, so the next frame asks
    // again.
    template <typename Make>
    const Picture &find(quint64 key, Make &&make)
    {
        if (const Picture *kept = used(key))
            return *kept;
        return keep(key, make());
    }
    void clear() { m_pictures.clear(); }
    qsizetype size() const { return m_pictures.size(); }
    qint64 bytes() const;
    // Marks the end of a frame.
    void frameDone();

private:
    const Picture *used(quint64 key);
    const Picture &keep(quint64 key, Picture picture);

    struct Entry {
        Picture picture;
        quint64 used = 0; // the frame that last drew it
    };
    QHash<quint64, Entry> m_pictures;
    quint64 m_frame = 0;
    qsizetype m_most;
};

} // namespace vellora
