#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <zlib.h>

#include <algorithm>

namespace velk::test {

// How a body is packed for a "content-encoding": gzip, deflate in zlib's wrapper (as the standard
// says) or the bare deflate stream some servers send as "deflate".
enum class PackedForm { gzip, zlib, rawDeflate };

// `repeat` copies of `bytes` packed in one stream, fed in pieces of at most a megabyte: a body of
// gigabytes unpacked costs only its packed size in memory.
inline QByteArray packRepeated(QByteArrayView bytes, qint64 repeat, PackedForm form)
{
    const int windowBits = form == PackedForm::gzip ? 15 + 16 : form == PackedForm::zlib ? 15 : -15;
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY);
    const qint64 perPiece = std::max<qint64>(1, (1 << 20) / std::max<qsizetype>(bytes.size(), 1));
    QByteArray piece;
    for (qint64 i = 0; i < std::min(perPiece, repeat); ++i)
        piece.append(bytes);
    QByteArray packed;
    QByteArray out(1 << 16, Qt::Uninitialized);
    for (qint64 left = repeat;;) {
        const qint64 copies = std::min(perPiece, left);
        left -= copies;
        stream.next_in = reinterpret_cast<Bytef*>(piece.data());
        stream.avail_in = uInt(copies * bytes.size());
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = reinterpret_cast<Bytef*>(out.data());
            stream.avail_out = uInt(out.size());
            deflate(&stream, flush);
            packed.append(out.constData(), out.size() - qsizetype(stream.avail_out));
        } while (stream.avail_out == 0);
        if (left == 0)
            break;
    }
    deflateEnd(&stream);
    return packed;
}

inline QByteArray packBytes(QByteArrayView bytes, PackedForm form)
{
    return packRepeated(bytes, 1, form);
}

} // namespace velk::test
