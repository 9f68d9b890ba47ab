/*
 * Builds the Chinese text of a file failure from its kind, path and optional detail, and keeps a
 * UTF-8 copy made at construction for what().
 */
#include "FileError.h"

namespace halvero {

FileError::FileError(Kind kind, QString path, QString detail)
    : m_kind(kind), m_path(std::move(path)), m_detail(std::move(detail))
{
    // Must run after the three members are set, because message() reads them. what() hands out a
    // pointer into this buffer, so it lives as long as the error object.
    m_what = message().toUtf8();
}

QString FileError::message() const
{
    const QString quoted = u"“"_qs + m_path + u"”"_qs;
    QString text;
    switch (m_kind) {
    case Kind::NotFound: text = u"找不到"_qs + quoted; break;
    case Kind::ReadFailed: text = u"无法读取"_qs + quoted; break;
    case Kind::WriteFailed: text = u"无法写入"_qs + quoted; break;
    case Kind::CreateFolderFailed: text = u"无法创建文件夹"_qs + quoted; break;
    case Kind::CopyFailed: text = u"无法拷贝"_qs + quoted; break;
    case Kind::MoveFailed: text = u"无法移动"_qs + quoted; break;
    case Kind::TrashFailed: text = u"无法把"_qs + quoted + u"移到回收站"_qs; break;
    case Kind::InapplicableEncoding:
        // Returns at once, so a detail is not added to this message.
        return u"无法读取"_qs + quoted + u"：文本编码不是 UTF-8 或 GB18030"_qs;
    }
    if (!m_detail.isEmpty())
        text += u"（"_qs + m_detail + u"）"_qs;
    return text;
}

} // namespace halvero
