#pragma once

// What the fuzz targets share: ways to read the input and to stop on a broken promise.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace velk::fuzz {

// Stops the run; libFuzzer keeps the input that got here as a crash file.
[[noreturn]] inline void fail(const char* what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

inline void check(bool holds, const char* what)
{
    if (!holds)
        fail(what);
}

inline QByteArray bytesOf(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// Calls f with the input read as UTF-8 (bad bytes replaced) and, when it has two bytes or more,
// as raw UTF-16 units as well, so lone surrogates and any code unit reach the parser.
template <typename F> void forEachText(const uint8_t* data, size_t size, F&& f)
{
    f(QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (size >= 2) {
        QString units(static_cast<qsizetype>(size / 2), Qt::Uninitialized);
        std::memcpy(units.data(), data, (size / 2) * 2);
        f(units);
    }
}

} // namespace velk::fuzz
