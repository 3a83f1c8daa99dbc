/*
 * Gathers the pieces of a transfer up to a byte cap, noting in a flag when bytes were dropped, and
 * decodes what was kept, trimming a broken last character only if that flag is set.
 */
#include "core/text/capped_transfer.h"

#include <algorithm>

namespace velk {

CappedTransfer::CappedTransfer(qsizetype byteCap) : m_cap(std::max<qsizetype>(0, byteCap)) {}

bool CappedTransfer::append(QByteArrayView piece)
{
    if (m_cut)
        return false;
    const qsizetype room = m_cap - m_bytes.size();
    if (piece.size() <= room) {
        m_bytes.append(piece);
        // Filling the cap exactly returns false but is no cut: nothing has been lost until a
        // further byte arrives.
        return m_bytes.size() < m_cap;
    }
    m_bytes.append(piece.first(room));
    m_cut = true;
    return false;
}

QString CappedTransfer::text(Encoding encoding) const
{
    if (encoding == Encoding::latin1)
        return QString::fromLatin1(m_bytes);
    const QByteArrayView kept(m_bytes);
    return QString::fromUtf8(m_cut ? kept.first(wholeUtf8Length(kept)) : kept);
}

qsizetype wholeUtf8Length(QByteArrayView bytes)
{
    const qsizetype size = bytes.size();
    // A sequence is at most four bytes: look back over the last three for the start of one.
    for (qsizetype back = 1; back <= std::min<qsizetype>(4, size); ++back) {
        const auto byte = static_cast<unsigned char>(bytes[size - back]);
        if ((byte & 0xC0) == 0x80)
            continue; // a continuation byte
        qsizetype length = 1;
        if ((byte & 0xE0) == 0xC0)
            length = 2;
        else if ((byte & 0xF0) == 0xE0)
            length = 3;
        else if ((byte & 0xF8) == 0xF0)
            length = 4;
        // With E2 82 at the end, E2 is found at back 2 and needs three bytes, so both are left
        // out.
        return length > back ? size - back : size;
    }
    return size;
}

} // namespace velk
