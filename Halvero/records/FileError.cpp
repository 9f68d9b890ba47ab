/*
 * Turns a failed file operation into Chinese text for the user: the constructor builds it once
 * from kind and path, and messageOf picks the text for a caught exception by its dynamic type.
 */
#include "records/FileError.h"

#include "records/NoteRepository.h"

namespace halvero {

FileError::FileError(Kind kind, QString path)
    : m_kind(kind)
    , m_path(std::move(path))
{
    // Kept as a member because what() returns a pointer into it. message() reads m_kind and
    // m_path, so both must be set first.
    m_what = message().toUtf8();
}

QString FileError::message() const
{
    switch (m_kind) {
    case Kind::createFolder:
        return QStringLiteral("无法创建文件夹：%1").arg(m_path);
    case Kind::read:
        return QStringLiteral("无法读取文件：%1").arg(m_path);
    case Kind::write:
        return QStringLiteral("无法写入文件：%1").arg(m_path);
    case Kind::move:
        return QStringLiteral("无法移动文件：%1").arg(m_path);
    case Kind::trash:
        return QStringLiteral("无法将文件移到回收站：%1").arg(m_path);
    case Kind::notFound:
        return QStringLiteral("找不到文件：%1").arg(m_path);
    case Kind::copy:
        return QStringLiteral("无法拷贝文件：%1").arg(m_path);
    case Kind::encoding:
        return QStringLiteral("无法读取文件：%1（文本编码不是 UTF-8 或 GB18030）").arg(m_path);
    case Kind::outsideRoot:
        return QStringLiteral("不能使用文件：%1（它链接到数据文件夹之外，已保持原样）").arg(m_path);
    case Kind::notRegular:
        return QStringLiteral("不能使用文件：%1（它不是普通文件，已保持原样）").arg(m_path);
    case Kind::tooLarge:
        return QStringLiteral("不能使用文件：%1（文件过大，已保持原样）").arg(m_path);
    }
    // Reached only by a value outside the enumerators; without a default case, compilers can warn
    // when a new kind has no text.
    return m_path;
}

QString messageOf(const std::exception &error)
{
    if (const auto *file = dynamic_cast<const FileError *>(&error))
        return file->message();
    if (const auto *storage = dynamic_cast<const NoteRepository::StorageError *>(&error))
        return storage->message();
    if (const auto *move = dynamic_cast<const NoteRepository::MoveError *>(&error))
        return move->message();
    // Any other exception's bytes are decoded as UTF-8.
    return QString::fromUtf8(error.what());
}

} // namespace halvero
