// libFuzzer target for the HTTP layer's unpacking of gzip and deflate bodies: any bytes, fed in
// pieces and taken in amounts the first byte picks, unpack to what the same bytes give fed and
// taken whole, and fail or end alike; no take gives more than asked; a take that gives nothing
// either wants more bytes or has failed (the exchange treats anything else as a body it cannot read).
#include "platform/http/http_content_decoder.h"

#include "fuzz/fuzz_support.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

using velk::HttpContentDecoder;
using velk::fuzz::check;

namespace {

// Enough to show that a bomb keeps unpacking in bounded takes; more only slows the run.
constexpr qsizetype httpDecodingFuzzCap = 1 << 20;

struct HttpDecodingFuzzResult {
    QByteArray out;
    bool failed = false;
    bool complete = false;
    bool capped = false;
};

HttpDecodingFuzzResult httpDecodingFuzzRun(HttpContentDecoder::Coding coding, QByteArrayView data,
                                           qsizetype piece, qint64 take)
{
    HttpContentDecoder decoder(coding);
    HttpDecodingFuzzResult result;
    qsizetype at = 0;
    while (!decoder.failed()) {
        if (decoder.wantsInput()) {
            if (at >= data.size())
                break;
            const QByteArrayView next = data.sliced(at, std::min(piece, data.size() - at));
            at += next.size();
            decoder.feed(next);
            continue;
        }
        const QByteArray got = decoder.take(take);
        check(got.size() <= take, "a take gave more than asked");
        check(!got.isEmpty() || decoder.wantsInput() || decoder.failed(),
              "a take gave nothing and wants nothing");
        result.out += got;
        if (result.out.size() > httpDecodingFuzzCap) {
            result.capped = true;
            break;
        }
    }
    result.failed = decoder.failed();
    result.complete = !result.capped && at >= data.size() && decoder.complete();
    check(!(result.failed && result.complete), "failed yet complete");
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte: the coding (low two bits), the piece size and the take size.
    const unsigned pick = bytes[0];
    const HttpContentDecoder::Coding codings[] = {
        HttpContentDecoder::Coding::gzip, HttpContentDecoder::Coding::deflate,
        HttpContentDecoder::Coding::unknown, HttpContentDecoder::Coding::gzip};
    const HttpContentDecoder::Coding coding = codings[pick & 3];
    const qsizetype piece = 1 + qsizetype((pick >> 2) & 7) * 7;
    const qint64 take = 1 + qint64(pick >> 5) * 9;
    const QByteArray data = velk::fuzz::bytesOf(bytes + 1, size - 1);

    const HttpDecodingFuzzResult whole = httpDecodingFuzzRun(coding, data, data.size() + 1, 1 << 16);
    const HttpDecodingFuzzResult cut = httpDecodingFuzzRun(coding, data, piece, take);
    const qsizetype common = std::min(whole.out.size(), cut.out.size());
    check(whole.out.first(common) == cut.out.first(common), "pieces unpack to other bytes than the whole");
    if (!whole.capped && !cut.capped) {
        check(whole.failed == cut.failed, "pieces fail where the whole does not, or the other way");
        check(whole.complete == cut.complete, "pieces end where the whole does not, or the other way");
        // A take that meets damaged bytes gives nothing of that take, so only sound bodies compare whole.
        if (!whole.failed)
            check(whole.out == cut.out, "pieces unpack to another length than the whole");
    }
    if (coding == HttpContentDecoder::Coding::unknown)
        check(data.isEmpty() ? whole.complete : whole.failed, "an unknown coding let a byte through");
    return 0;
}
