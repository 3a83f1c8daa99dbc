// The Bluetooth exchange table driven by any sequence of centrals' writes, reads, replies and
// clock steps read from the input: at most four exchanges at once, a completed request is exactly
// the fragments' bytes and as long as its header said, reads hand out at most 20 bytes that put
// together give the reply buffer (2-byte length, then the reply), and refusals carry one of the
// fixed texts.

#include "features/product_discovery/domain/nearby/nearby_bluetooth_exchange.h"

#include "fuzz/fuzz_support.h"

#include <QHash>

using namespace velk;
using velk::fuzz::check;

namespace {

struct Pending {
    quint64 exchange = 0;
    int declared = 0;
    QByteArray fragments;
    QByteArray buffer;
    QByteArray readBack;
    bool replied = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::chrono::milliseconds now{0};
    NearbyBluetoothExchanges exchanges([&now] { return now; });
    QHash<QString, Pending> pending;
    size_t at = 0;
    auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };

    while (at < size) {
        const uint8_t op = next();
        const QString central = QString::number(op & 0x07);
        switch ((op >> 3) % 5) {
        case 0: { // a write of up to 31 bytes from the input, sometimes at an offset
            const int length = next() % 32;
            const int offset = (op & 0x80) ? 1 : 0;
            QByteArray value;
            for (int i = 0; i < length && at < size; ++i)
                value.append(char(next()));
            const auto result = exchanges.write(central, offset, value);
            using Kind = NearbyBluetoothExchanges::WriteResult::Kind;
            if (result.kind == Kind::refused) {
                check(result.failure == u"Invalid BLE write" ||
                          result.failure == u"BLE request exceeds limits" ||
                          result.failure == u"Invalid BLE frame fragment",
                      "an unknown refusal");
                check(!exchanges.contains(central), "a refused central kept its exchange");
                pending.remove(central);
                break;
            }
            if (value.size() == 3 && value[0] == 0) {
                Pending fresh;
                fresh.exchange = result.exchange;
                fresh.declared = (quint8(value[1]) << 8) | quint8(value[2]);
                check(fresh.declared >= 1 && fresh.declared <= NearbyBluetoothExchanges::maxRequestBytes,
                      "a header out of range was accepted");
                pending.insert(central, fresh);
            } else {
                check(pending.contains(central), "a fragment without a header was accepted");
                Pending& open = pending[central];
                check(open.exchange == result.exchange, "a fragment went to another exchange");
                open.fragments.append(value.mid(1));
                if (result.kind == Kind::requestComplete)
                    check(result.request == open.fragments && result.request.size() == open.declared,
                          "a completed request differs from its fragments");
                else
                    check(open.fragments.size() < open.declared, "a full request was not completed");
            }
            break;
        }
        case 1: { // a read
            const auto piece = exchanges.read(central, (op & 0x80) ? 1 : 0);
            if (!piece)
                break;
            check(pending.contains(central) && pending[central].replied, "a read before the reply");
            check(!piece->isEmpty() && piece->size() <= NearbyBluetoothExchanges::readPieceBytes,
                  "a piece too big");
            Pending& open = pending[central];
            open.readBack.append(*piece);
            check(open.buffer.startsWith(open.readBack), "pieces out of order");
            if (!exchanges.contains(central)) {
                check(open.readBack == open.buffer, "the exchange went before its reply was read");
                pending.remove(central);
            }
            break;
        }
        case 2: { // the handler's reply, of a size from the input
            if (!pending.contains(central))
                break;
            const int length = (int(next()) << 7) | next();
            Pending& open = pending[central];
            const QByteArray reply(length, 'r');
            const auto failure = exchanges.storeReply(central, open.exchange, reply);
            if (!failure) {
                check(open.fragments.size() == open.declared && !open.replied, "a reply before the request");
                check(length >= 1 && length <= NearbyBluetoothExchanges::maxReplyBytes,
                      "a reply out of range");
                open.replied = true;
                open.buffer = QByteArray(1, char(length >> 8)) + char(length & 0xff) + reply;
            }
            break;
        }
        case 3: // the clock moves on
            now += std::chrono::milliseconds(int(next()) * 1000);
            break;
        case 4:
            exchanges.abandon(central, pending.value(central).exchange);
            pending.remove(central);
            break;
        }
        check(exchanges.size() <= NearbyBluetoothExchanges::maxExchanges, "more than four exchanges");
        // Expired exchanges stay in the table until the next header; forget ours that the table dropped.
        for (auto it = pending.begin(); it != pending.end();)
            it = exchanges.contains(it.key()) ? std::next(it) : pending.erase(it);
    }
    return 0;
}
