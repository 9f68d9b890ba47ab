/*
 * Adds, removes and resolves the files attached to a record. Additions and removals follow one
 * path: the repository works on a copy of the record, and update then puts the copy's attachment
 * list into the listed record and saves at once. An audio file takes one more step, as its playing
 * time arrives later through a callback and goes through update again.
 */
#include "Notes/NoteStore.h"

#include "records/FileError.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPointer>

#include <cmath>

using namespace Qt::StringLiterals;

namespace vellora {

std::optional<NoteAttachment> NoteStore::addImage(const QImage &image, const QString &id)
{
    const auto record = note(id);
    if (!record || image.isNull())
        return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    // Encoding happens before the repository is involved, so an image that cannot become a PNG
    // yields nullopt without setting lastError.
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG") || png.isEmpty())
        return std::nullopt;
    MeetingNote copy = *record;
    try {
        const NoteAttachment attachment = m_repo->addAttachment(png, u"图片 "_s + stamp(now()) + u".png"_s, copy);
        // Only the attachment list is taken over, leaving the other fields to the listed record.
        // The attachment is returned even if this save fails; the record then stays marked
        // unsaved.
        update(id, false, [&](MeetingNote &n) { n.meta.attachments = copy.meta.attachments; });
        return attachment;
    } catch (const std::exception &error) {
        fail(halvero::messageOf(error));
        return std::nullopt;
    }
}

std::optional<NoteAttachment> NoteStore::addFile(const QString &path, MeetingNote &record)
{
    // The caller's attachment list must be current, because the list built from it replaces the
    // stored one.
    MeetingNote copy = record;
    NoteAttachment attachment;
    try {
        attachment = m_repo->addAttachment(path, copy);
    } catch (const std::exception &error) {
        fail(halvero::messageOf(error));
        return std::nullopt;
    }
    update(record.id, false, [&](MeetingNote &n) { n.meta.attachments = copy.meta.attachments; });
    // Gives the caller the listed state, including the new update time, or the copy if the record
    // is not listed.
    record = note(record.id).value_or(copy);
    // Started after update, since the callback looks for the file name in the listed record.
    if (attachment.kind == halvero::AttachmentKind::audio)
        loadDuration(attachment, record.id);
    return attachment;
}

void NoteStore::removeAttachment(const NoteAttachment &attachment, const QString &id)
{
    const auto record = note(id);
    if (!record)
        return;
    MeetingNote copy = *record;
    try {
        m_repo->removeAttachment(attachment, copy);
    } catch (const std::exception &error) {
        fail(halvero::messageOf(error));
        return;
    }
    // Reached only when the repository has removed the file, so a failed removal keeps its entry.
    update(id, false, [&](MeetingNote &n) { n.meta.attachments = copy.meta.attachments; });
}

std::optional<QUrl> NoteStore::resolve(const QString &source, const QString &id) const
{
    return m_repo->resolve(source, id);
}

std::function<std::optional<QUrl>(const QString &source)> NoteStore::resolver(const QString &id) const
{
    // The repository is looked up at each call, so the function follows a change of folder.
    QPointer<const NoteStore> store(this);
    return [store, id](const QString &source) -> std::optional<QUrl> {
        return store ? store->resolve(source, id) : std::nullopt;
    };
}

// The answer comes back by record id and file name: by then the record may be
// gone or the recording removed, and then nothing changes.
void NoteStore::loadDuration(const NoteAttachment &attachment, const QString &id)
{
    const auto path = m_repo->url(attachment, id);
    if (!path)
        return;
    const QString file = attachment.file;
    QPointer<NoteStore> self(this);
    m_env.durations(*path, this, [self, id, file](std::optional<double> seconds) {
        // NaN and infinity are treated like no answer, leaving the duration as it was.
        if (!self || !seconds || !std::isfinite(*seconds))
            return;
        self->update(id, false, [&](MeetingNote &n) {
            for (NoteAttachment &a : n.meta.attachments)
                if (a.file == file) {
                    a.duration = *seconds;
                    break;
                }
        });
    });
}

} // namespace vellora
