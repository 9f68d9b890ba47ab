// Markdown files written elsewhere, brought into the minutes with their local
// pictures; and the rule that turns a note's link targets into places.

#include "records/NoteRepository.h"

#include "records/FileError.h"
#include "records/FileOps.h"
#include "markdown/MarkdownText.h"
#include "text/Text.h"
#include "text/TextDecoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace halvero {

namespace {

bool isHex(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Percent escapes decoded; nullopt when an escape is malformed or the bytes
// are no UTF-8, so the caller keeps the target as written.
std::optional<QString> removingPercentEncoding(const QString &text)
{
    for (qsizetype i = text.indexOf(u'%'); i >= 0; i = text.indexOf(u'%', i + 1))
        if (i + 2 >= text.size() || !isHex(text.at(i + 1)) || !isHex(text.at(i + 2)))
            return std::nullopt;
    return TextDecoding::utf8(QByteArray::fromPercentEncoding(text.toUtf8()));
}

} // namespace

std::optional<QUrl> NoteRepository::localFile(const QString &target, const QString &base)
{
    if (target.startsWith(u"http://"_qs) || target.startsWith(u"https://"_qs) || target.startsWith(u"data:"_qs))
        return std::nullopt;
    if (target.startsWith(u"file://"_qs)) {
        const QUrl url(target, QUrl::StrictMode);
        if (!url.isValid())
            return std::nullopt;
        return url;
    }
    const QString path = removingPercentEncoding(target).value_or(target);
    if (path.startsWith(u'/'))
        return QUrl::fromLocalFile(QDir::cleanPath(path));
    if (path == u"~"_qs || path.startsWith(u"~/"_qs))
        return QUrl::fromLocalFile(QDir::cleanPath(QDir::homePath() + path.mid(1)));
    return QUrl::fromLocalFile(QDir::cleanPath(base + u'/' + path));
}

std::optional<QUrl> NoteRepository::resolve(const QString &target, const QString &id) const
{
    if (target.startsWith(u"http://"_qs) || target.startsWith(u"https://"_qs)) {
        const QUrl url(target, QUrl::StrictMode);
        if (!url.isValid())
            return std::nullopt;
        return url;
    }
    const auto dir = folder(id);
    if (!dir)
        return std::nullopt;
    return localFile(target, *dir);
}

QString NoteRepository::copyImages(const QString &markdown, const QString &relativeTo, MeetingNote &note) const
{
    QList<std::pair<QString, QString>> targets; // source as written, new target
    auto known = [&](const QString &source) {
        return std::any_of(targets.cbegin(), targets.cend(), [&](const auto &t) { return t.first == source; });
    };
    for (const QString &source : Markdown::imageSources(markdown)) {
        if (known(source))
            continue;
        const auto url = localFile(source, relativeTo);
        if (!url || !url->isLocalFile())
            continue;
        // An imported file may name any path; only pictures that sit beside
        // it (or below) are taken, so a link to a key or a document elsewhere
        // on the disk never ends up copied into the minutes.
        const QString path = url->toLocalFile();
        const QFileInfo info(path);
        if (!info.isFile() || !FileOps::isInside(path, relativeTo) ||
            attachmentKindOf(info.suffix()) != AttachmentKind::image ||
            attachmentKindOf(QFileInfo(info.canonicalFilePath()).suffix()) != AttachmentKind::image)
            continue;
        const NoteAttachment attachment = addAttachment(path, note);
        targets.append({source, attachment.path()});
    }
    QString text = markdown;
    for (const auto &[source, stored] : std::as_const(targets)) {
        const QString linked = Markdown::linkPath(stored);
        text.replace(u"]("_qs + source + u')', u"]("_qs + linked + u')');
        text.replace(u"](<"_qs + source + u">)"_qs, u"]("_qs + linked + u')');
        text.replace(u"]("_qs + source + u" \""_qs, u"]("_qs + linked + u" \""_qs);
    }
    return text;
}

MeetingNote NoteRepository::importMarkdown(const QString &path, const QDateTime &date,
                                           const std::optional<NoteMeetingLink> &meeting) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(FileError::Kind::read, path);
    const QByteArray bytes = file.readAll();
    auto text = TextDecoding::utf8(bytes);
    if (!text)
        text = TextDecoding::gb18030(bytes);
    if (!text)
        throw FileError(FileError::Kind::encoding, path);

    const QFileInfo info(path);
    MeetingNote note;
    note.id = newID();
    note.markdown = *text;
    note.meta.title = Markdown::firstHeading(*text).value_or(info.completeBaseName());
    note.meta.date = date;
    note.meta.created = now();
    note.meta.updated = now();
    note.meta.meeting = meeting;
    save(note);

    note.markdown = copyImages(Text::normalizingLineEnds(*text), info.absolutePath(), note);
    save(note);
    return note;
}

} // namespace halvero
