#include "Universe/AgedPictures.h"

namespace vellora {

namespace {

// Frames a picture is kept unused (two seconds of animation), and how often
// the unused ones are looked for.
constexpr quint64 keptFrames = 48;
constexpr quint64 sweepEvery = 24;

} // namespace

const AgedPictures::Picture *AgedPictures::used(quint64 key)
{
    const auto found = m_pictures.find(key);
    if (found == m_pictures.end())
        return nullptr;
    found->used = m_frame;
    return &found->picture;
}

const AgedPictures::Picture &AgedPictures::keep(quint64 key, Picture picture)
{
    if (picture.image.isNull()) {
        static const Picture none;
        return none;
    }
    if (m_pictures.size() >= m_most)
        m_pictures.clear();
    return m_pictures.insert(key, Entry{std::move(picture), m_frame})->picture;
}

qint64 AgedPictures::bytes() const
{
    qint64 total = 0;
    for (const Entry &entry : m_pictures)
        total += entry.picture.image.sizeInBytes();
    return total;
}

void AgedPictures::frameDone()
{
    ++m_frame;
    if (m_frame % sweepEvery != 0)
        return;
    m_pictures.removeIf([this](const QHash<quint64, Entry>::iterator &it) { return it->used + keptFrames < m_frame; });
}

} // namespace vellora
