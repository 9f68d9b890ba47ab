#pragma once

// Small file helpers for tests that work in temporary folders.
#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include "records/JsonWriter.h"

namespace fixtures {

// An instant written as "2025-03-14T02:30:00Z".
inline QDateTime utc(const char *iso)
{
    return *halvero::IsoDate::parse(QString::fromLatin1(iso));
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The file's bytes, or nothing when it cannot be read.
inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace fixtures
