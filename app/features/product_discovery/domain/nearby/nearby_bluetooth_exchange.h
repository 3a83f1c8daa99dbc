#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace velk {

// The request exchanges of every central on the nearby Bluetooth characteristic: a 3-byte header
// opens one, fragments fill it, the reply is read back in 20-byte pieces. At most four at once: a
// header from a fifth central takes the place of the least advanced exchange (no request byte yet,
// else idle the longest) and is refused only while all four hold a complete request. Pure
// bookkeeping over an injected monotonic clock; the receiver does the I/O and calls the handler.
class NearbyBluetoothExchanges {
public:
    using Clock = std::function<std::chrono::milliseconds()>;

    static constexpr int maxRequestBytes = 16384;
    static constexpr int maxReplyBytes = 16384;
    static constexpr int maxExchanges = 4;
    static constexpr int readPieceBytes = 20;
    static constexpr std::chrono::milliseconds expiry{60000};

    // What one write came to.
    struct WriteResult {
        enum class Kind { accepted, requestComplete, refused };
        Kind kind = Kind::refused;
        // The whole request when kind is requestComplete.
        QByteArray request;
        // Identifies the exchange the request belongs to, for storeReply.
        quint64 exchange = 0;
        // The fixed failure text when refused.
        QString failure;
    };

    explicit NearbyBluetoothExchanges(Clock clock);

    // A write of `value` at `offset` from `central`. A refusal drops the central's exchange.
    WriteResult write(const QString& central, int offset, const QByteArray& value);
    // Stores the reply to the completed request of `exchange`. Gives the failure text ("BLE
    // response exceeds limits") and drops the exchange when the reply is empty or too long; an
    // exchange that was replaced or dropped meanwhile is left alone and gives "Invalid BLE frame
    // fragment".
    std::optional<QString> storeReply(const QString& central, quint64 exchange, const QByteArray& reply);
    // The next piece of the central's reply, or none (Read Not Permitted). The exchange goes once
    // its last byte was handed out.
    std::optional<QByteArray> read(const QString& central, int offset);

    // Drops the exchange when it is still the one the completed request came from.
    void abandon(const QString& central, quint64 exchange);
    void drop(const QString& central);
    void clear();
    int size() const { return int(m_exchanges.size()); }
    bool contains(const QString& central) const { return m_exchanges.contains(central); }

private:
    struct BluetoothExchange {
        quint64 id = 0;
        int expected = 0;
        std::chrono::milliseconds start{0};
        std::chrono::milliseconds lastWrite{0};
        QByteArray received;
        std::optional<QByteArray> reply;
        qsizetype readOffset = 0;
    };

    bool expired(const BluetoothExchange& exchange) const;
    // The exchange a newcomer may take the place of, or end() when every one holds a whole request.
    QHash<QString, BluetoothExchange>::iterator leastAdvanced();
    WriteResult refuse(const QString& central, const QString& failure);

    Clock m_clock;
    QHash<QString, BluetoothExchange> m_exchanges;
    quint64 m_nextId = 1;
};

} // namespace velk
