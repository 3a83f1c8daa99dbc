#pragma once

#include <QList>

#include <algorithm>

namespace velk {

// List equality without QList's operator==, which in Qt 6.4 hands a null pointer to memcmp
// when one of two empty lists of plain values has storage and the other has none (undefined
// behaviour that the sanitizer build stops on).
template <typename T> bool sameElements(const QList<T>& a, const QList<T>& b)
{
    return a.size() == b.size() && std::equal(a.cbegin(), a.cend(), b.cbegin());
}

} // namespace velk
