#pragma once

// Lets QCOMPARE print optional values when a comparison fails.
#include <QDebug>

#include <optional>

template <typename T>
QDebug operator<<(QDebug debug, const std::optional<T> &value)
{
    QDebugStateSaver saver(debug);
    if (value)
        debug << *value;
    else
        debug.nospace() << "nullopt";
    return debug;
}

inline QDebug operator<<(QDebug debug, std::nullopt_t)
{
    return debug << "nullopt";
}
