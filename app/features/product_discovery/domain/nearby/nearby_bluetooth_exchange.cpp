/*
 * Keeps, for each central, the state of one framed request and its reply. A header write opens an
 * exchange with the expected length, fragment writes fill it, and the write that reaches that
 * length hands the request to the caller. The caller then gives the answer to storeReply, or calls
 * abandon, with the exchange id it received, and reads hand the reply out piece by piece until the
 * exchange is erased. The id guards the gap in between, when the same central may have opened a
 * new exchange.
 */
#include "features/product_discovery/domain/nearby/nearby_bluetooth_exchange.h"

#include <tuple>

namespace velk {

namespace {

constexpr char headerMark = 0x00;
constexpr char fragmentMark = 0x01;
constexpr qsizetype headerBytes = 3;

} // namespace

NearbyBluetoothExchanges::NearbyBluetoothExchanges(Clock clock) : m_clock(std::move(clock)) {}

// Age counts from the header, not from the last write, so steady fragments do not extend it. At
// exactly 60000 ms the exchange is still valid.
bool NearbyBluetoothExchanges::expired(const BluetoothExchange& exchange) const
{
    return m_clock() - exchange.start > expiry;
}

NearbyBluetoothExchanges::WriteResult NearbyBluetoothExchanges::refuse(const QString& central,
                                                                       const QString& failure)
{
    m_exchanges.remove(central);
    WriteResult result;
    result.kind = WriteResult::Kind::refused;
    result.failure = failure;
    return result;
}

NearbyBluetoothExchanges::WriteResult NearbyBluetoothExchanges::write(const QString& central, int offset,
                                                                      const QByteArray& value)
{
    // The empty check has to come before value[0] is read below.
    if (offset != 0 || value.isEmpty())
        return refuse(central, QStringLiteral("Invalid BLE write"));

    // A header mark on a write of any other size falls through to the fragment check, which
    // refuses it.
    if (value.size() == headerBytes && value[0] == headerMark) {
        // Expired exchanges go before places are counted, so they cannot push out a live one.
        for (auto it = m_exchanges.begin(); it != m_exchanges.end();)
            it = expired(*it) ? m_exchanges.erase(it) : std::next(it);
        // Big-endian length; quint8 prevents sign extension of bytes above 0x7F. The bytes 0x01
        // 0x2C give 300.
        const int length = (int(quint8(value[1])) << 8) | int(quint8(value[2]));
        if (length < 1 || length > maxRequestBytes)
            return refuse(central, QStringLiteral("BLE request exceeds limits"));
        // A central that already has an exchange needs no new place, because the insert below
        // replaces its old one.
        if (m_exchanges.size() >= maxExchanges && !m_exchanges.contains(central)) {
            // Any device in range may write a header: one that only holds a place must not keep
            // the paired phone out, so the newcomer takes the place of the least advanced.
            const auto yielding = leastAdvanced();
            if (yielding == m_exchanges.end())
                return refuse(central, QStringLiteral("BLE request exceeds limits"));
            m_exchanges.erase(yielding);
        }
        BluetoothExchange exchange;
        // A new id for every header makes a late storeReply or abandon for a replaced exchange
        // miss this one.
        exchange.id = m_nextId++;
        exchange.expected = length;
        exchange.start = m_clock();
        exchange.lastWrite = exchange.start;
        m_exchanges.insert(central, exchange);
        WriteResult result;
        result.kind = WriteResult::Kind::accepted;
        result.exchange = exchange.id;
        return result;
    }

    const auto it = m_exchanges.find(central);
    const qsizetype carried = value.size() - 1;
    // The end() test must stand before the uses of *it. A fragment that would pass the announced
    // length is refused whole, not cut, and the refusal drops the exchange.
    if (value[0] != fragmentMark || it == m_exchanges.end() || expired(*it) || it->reply ||
        it->received.size() + carried > it->expected)
        return refuse(central, QStringLiteral("Invalid BLE frame fragment"));
    it->received.append(value.constData() + 1, carried);
    it->lastWrite = m_clock();
    WriteResult result;
    result.exchange = it->id;
    if (it->received.size() == it->expected) {
        result.kind = WriteResult::Kind::requestComplete;
        // received is kept as well: its full length is how storeReply and leastAdvanced recognise
        // a completed request.
        result.request = it->received;
    } else {
        result.kind = WriteResult::Kind::accepted;
    }
    return result;
}

QHash<QString, NearbyBluetoothExchanges::BluetoothExchange>::iterator
NearbyBluetoothExchanges::leastAdvanced()
{
    // A complete request is in the handler or its reply is being read: only the paired phone gets
    // that far, so those are never given up. Of the rest, one without any request byte goes first,
    // then the one idle longest; the older exchange on a tie.
    const auto rank = [](const BluetoothExchange& exchange) {
        // false sorts before true, so an exchange without bytes last written at 5000 ms ranks
        // below one with bytes last written at 1000 ms.
        return std::make_tuple(!exchange.received.isEmpty(), exchange.lastWrite, exchange.id);
    };
    auto least = m_exchanges.end();
    for (auto it = m_exchanges.begin(); it != m_exchanges.end(); ++it) {
        // The reply needs its own test because storeReply clears received, after which the lengths
        // no longer match.
        if (it->reply || it->received.size() == it->expected)
            continue;
        if (least == m_exchanges.end() || rank(*it) < rank(*least))
            least = it;
    }
    return least;
}

std::optional<QString> NearbyBluetoothExchanges::storeReply(const QString& central, quint64 exchange,
                                                            const QByteArray& reply)
{
    const auto it = m_exchanges.find(central);
    if (it == m_exchanges.end() || it->id != exchange || it->reply || it->received.size() != it->expected)
        return QStringLiteral("Invalid BLE frame fragment");
    if (reply.isEmpty() || reply.size() > maxReplyBytes) {
        m_exchanges.erase(it);
        return QStringLiteral("BLE response exceeds limits");
    }
    QByteArray buffer;
    buffer.reserve(reply.size() + 2);
    // The reply is prefixed with its length, high byte first: 300 bytes are stored as 0x01 0x2C
    // plus the reply, 302 in all. maxReplyBytes fits in two bytes.
    buffer.append(char(reply.size() >> 8));
    buffer.append(char(reply.size() & 0xff));
    buffer.append(reply);
    it->reply = buffer;
    it->received.clear();
    return std::nullopt;
}

std::optional<QByteArray> NearbyBluetoothExchanges::read(const QString& central, int offset)
{
    const auto it = m_exchanges.find(central);
    if (it == m_exchanges.end() || !it->reply || expired(*it) || offset != 0)
        return std::nullopt;
    // The position lives in readOffset, which is why each read must come with offset 0. A 302-byte
    // buffer goes out as fifteen pieces of 20 and one of 2.
    const QByteArray piece = it->reply->mid(it->readOffset, readPieceBytes);
    it->readOffset += piece.size();
    if (it->readOffset >= it->reply->size())
        m_exchanges.erase(it);
    return piece;
}

void NearbyBluetoothExchanges::abandon(const QString& central, quint64 exchange)
{
    const auto it = m_exchanges.find(central);
    // Without the id check, a handler that gives up late would remove the exchange the central has
    // opened since.
    if (it != m_exchanges.end() && it->id == exchange)
        m_exchanges.erase(it);
}

void NearbyBluetoothExchanges::drop(const QString& central)
{
    m_exchanges.remove(central);
}

void NearbyBluetoothExchanges::clear()
{
    m_exchanges.clear();
}

} // namespace velk
