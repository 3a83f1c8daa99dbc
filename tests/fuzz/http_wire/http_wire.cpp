// libFuzzer target for the HTTP transport's wire readers: a response head (with bounds the first
// bytes pick), the framing of its body, and a chunked body, each fed whole and in pieces of a size
// the first byte picks. Pieces never change the outcome or what was taken; a head that reads keeps
// its bounds and holds only clean fields; a declared length is never negative; merged fields name
// each field once; a chunked reader with room always takes something and gives no more body than
// bytes it took.
#include "platform/network_module/http_wire.h"
#include "fuzz/fuzz_support.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

using velk::HttpChunkedReader;
using velk::HttpHeadReader;
using velk::fuzz::check;

bool sameHead(const velk::HttpWireHead& a, const velk::HttpWireHead& b)
{
    return a.status == b.status && a.reason == b.reason && a.fields == b.fields;
}

void checkHead(const QByteArray& bytes, const velk::HttpHeadLimits& limits, qsizetype piece)
{
    HttpHeadReader whole(limits);
    const qsizetype taken = whole.feed(bytes);
    HttpHeadReader pieces(limits);
    qsizetype takenInPieces = 0;
    for (qsizetype at = 0; at < bytes.size() && pieces.state() == HttpHeadReader::State::needMore;
         at += piece) {
        const QByteArrayView slice = QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at));
        const qsizetype took = pieces.feed(slice);
        takenInPieces += took;
        if (pieces.state() == HttpHeadReader::State::needMore)
            check(took == slice.size(), "a head that needs more takes all it is given");
    }
    check(whole.state() == pieces.state(), "pieces read a head as the whole does");
    if (whole.state() == HttpHeadReader::State::needMore)
        check(taken == bytes.size() && taken <= limits.totalBytes,
              "an unfinished head takes all within its size");
    if (whole.state() != HttpHeadReader::State::done)
        return;
    check(taken == takenInPieces && taken <= limits.totalBytes,
          "a head takes the same bytes, within its size");
    const velk::HttpWireHead& head = whole.head();
    check(sameHead(head, pieces.head()), "pieces give the same head");
    check(head.status >= 100 && head.status <= 999, "a status has three digits");
    check(head.fields.size() <= limits.lines, "no more fields than lines");
    for (const auto& [name, value] : head.fields) {
        check(!name.isEmpty() && name.size() <= limits.lineBytes, "a field has a name within its line");
        check(!name.contains(':') && !name.contains(' ') && !value.contains('\r') && !value.contains('\n') &&
                  !value.contains('\0'),
              "names and values are clean");
        const bool blankEnd = !value.isEmpty() && (value.front() == ' ' || value.front() == '\t' ||
                                                   value.back() == ' ' || value.back() == '\t');
        check(!blankEnd, "values hold no blanks at their ends");
    }
    const velk::HttpBodyFraming framing = velk::httpBodyFraming("GET", head);
    check(framing.length >= 0, "a declared length is never negative");
    const velk::HttpHeaderList merged = velk::httpMergedFields(head.fields);
    check(merged.size() <= head.fields.size(), "merging never adds a field");
    for (qsizetype i = 0; i < merged.size(); ++i) {
        for (qsizetype j = i + 1; j < merged.size(); ++j)
            check(merged[i].first.compare(merged[j].first, Qt::CaseInsensitive) != 0,
                  "merged names are unique");
    }
}

void checkChunked(const QByteArray& bytes, const velk::HttpHeadLimits& limits, qsizetype piece)
{
    HttpChunkedReader whole(limits);
    QByteArray wholeBody;
    const qsizetype taken = whole.feed(bytes, wholeBody, bytes.size());
    check(wholeBody.size() <= taken, "no more body than bytes taken");

    // Pieces of input, and room for at most one piece of body at a time.
    HttpChunkedReader pieces(limits);
    QByteArray body;
    qsizetype at = 0;
    while (at < bytes.size() && pieces.state() == HttpChunkedReader::State::body) {
        QByteArray out;
        const qsizetype took =
            pieces.feed(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)), out, piece);
        check(took > 0 || pieces.state() != HttpChunkedReader::State::body,
              "a reader with room takes something");
        check(out.size() <= piece, "no more body than the room");
        body += out;
        at += took;
        if (took == 0)
            break;
    }
    check(whole.state() == pieces.state(), "pieces read a chunked body as the whole does");
    if (whole.state() != HttpChunkedReader::State::malformed)
        check(body == wholeBody, "pieces give the same body");
    if (whole.state() == HttpChunkedReader::State::done)
        check(at == taken, "a chunked body ends at the same byte");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    velk::HttpHeadLimits limits;
    limits.lineBytes = 1 + data[0] % 128;
    limits.lines = 1 + data[1] % 32;
    limits.totalBytes = 1 + data[2] * 8;
    const qsizetype piece = 1 + data[0] % 7;
    const QByteArray bytes = velk::fuzz::bytesOf(data + 3, size - 3);
    checkHead(bytes, limits, piece);
    checkChunked(bytes, limits, piece);
    return 0;
}
