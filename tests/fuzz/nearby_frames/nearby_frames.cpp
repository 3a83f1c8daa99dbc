// The local-network frame reader over any bytes, cut into chunks where the input's first byte
// says: the state never goes back, a complete frame's payload matches its prefix and re-encodes to
// the bytes fed, a failure names one of the two fixed texts, and the whole input fed at once
// decides the same way as in chunks whenever the chunked run consumed everything.

#include "features/product_discovery/domain/nearby/nearby_lan_frame.h"

#include "fuzz/fuzz_support.h"

using namespace velk;
using velk::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype step = qsizetype(data[0] % 17) + 1;
    const QByteArrayView input(reinterpret_cast<const char*>(data) + 1, qsizetype(size) - 1);

    NearbyLanFrameReader chunked;
    QByteArray fedBeforeDecision;
    for (qsizetype at = 0; at < input.size(); at += step) {
        const QByteArrayView chunk = input.sliced(at, std::min(step, input.size() - at));
        const NearbyLanFrameReader::State before = chunked.state();
        if (before == NearbyLanFrameReader::State::reading)
            fedBeforeDecision.append(chunk);
        const NearbyLanFrameReader::State after = chunked.feed(chunk);
        check(before == NearbyLanFrameReader::State::reading || after == before, "a decided state changed");
    }

    switch (chunked.state()) {
    case NearbyLanFrameReader::State::reading:
        check(chunked.payload().isEmpty() && chunked.error().isEmpty(), "a result before the end");
        check(fedBeforeDecision.size() < NearbyLanFrameReader::maxFrameBytes,
              "an unfinished frame too large");
        break;
    case NearbyLanFrameReader::State::complete: {
        const QByteArray payload = chunked.payload();
        check(!payload.isEmpty() && payload.size() <= NearbyLanFrameReader::maxPayloadBytes,
              "a payload out of range");
        check(encodeNearbyLanFrame(payload) == fedBeforeDecision,
              "a frame that does not re-encode to its bytes");
        NearbyLanFrameReader whole;
        check(whole.feed(fedBeforeDecision) == NearbyLanFrameReader::State::complete &&
                  whole.payload() == payload,
              "whole and chunked frames differ");
        break;
    }
    case NearbyLanFrameReader::State::failed:
        check(chunked.error() == u"Nearby frame is too large" ||
                  chunked.error() == u"Invalid nearby frame length",
              "an unknown failure text");
        check(chunked.payload().isEmpty(), "a payload after a failure");
        break;
    }
    return 0;
}
