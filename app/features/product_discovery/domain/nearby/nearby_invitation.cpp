/*
 * Writes and reads the text a receiver shows for pairing: a URI whose path names the transport and
 * whose query holds the other values. encode puts the values in as they are. decode checks the
 * length, then the URI's shape and its query, then the key's encoding, and last the values, some
 * of them by transport. The first check that fails throws, so the order decides which message a
 * code with several faults gets.
 */
#include "features/product_discovery/domain/nearby/nearby_invitation.h"

#include "core/text/text_measures.h"
#include "features/product_discovery/domain/development/uuid_text.h"
#include "features/product_discovery/domain/nearby/form_query.h"
#include "features/product_discovery/domain/nearby/nearby_errors.h"

#include <QRegularExpression>
#include <QUrl>

namespace velk {

namespace {

[[noreturn]] void nearbyInvitationFails(const char* message)
{
    throw NearbyFormatError(QString::fromLatin1(message));
}

// Strict URL-safe Base64 with padding: what decodes must encode back to the same text, which
// refuses the standard alphabet, missing or misplaced padding and stray bits.
QByteArray nearbyInvitationKey(const QString& text)
{
    // toLatin1 replaces what it cannot hold, so the text is also compared with the way back. A
    // 32-byte key is 44 characters here, the last one "=".
    const QByteArray ascii = text.toLatin1();
    const auto decoded = QByteArray::fromBase64Encoding(ascii, QByteArray::Base64UrlEncoding |
                                                                   QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.toBase64(QByteArray::Base64UrlEncoding) != ascii ||
        QString::fromLatin1(ascii) != text)
        nearbyInvitationFails("Invalid Base64 key");
    return decoded.decoded;
}

// Decimal digits only ("+5", " 5" and "0x10" are not ports); none otherwise.
std::optional<int> nearbyInvitationPort(const std::optional<QString>& text)
{
    // Nine digits give at most 999999999, which fits an int, so the sum below cannot overflow. The
    // port range itself is left to decode.
    if (!text || text->isEmpty() || text->size() > 9)
        return std::nullopt;
    int value = 0;
    for (const QChar c : *text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

std::optional<QString> nearbyInvitationParameter(const FormQuery& query, const QString& name)
{
    std::optional<QString> found;
    // A repeated name: the last one counts.
    for (const auto& [key, value] : query) {
        if (key == name)
            found = value;
    }
    return found;
}

} // namespace

QString nearbyMethodName(NearbyMethod method)
{
    return method == NearbyMethod::lan ? QStringLiteral("lan") : QStringLiteral("bluetooth");
}

bool isNearbyAddress(QStringView text)
{
    // \A and \z: PCRE2's $ would let a final line feed through. \d is ASCII without UCP.
    static const QRegularExpression pattern(QStringLiteral("\\A\\d{1,3}(\\.\\d{1,3}){3}\\z"));
    if (!pattern.match(text).hasMatch())
        return false;
    int parts[4] = {};
    int index = 0;
    // The pattern leaves one to three digits in each group, so toInt cannot fail here; what
    // remains to refuse is a value such as 256. The index test comes before the write and keeps it
    // inside the array.
    for (const QStringView part : text.split(u'.')) {
        const int value = part.toInt();
        if (index >= 4 || value > 255)
            return false;
        parts[index++] = value;
    }
    if (index != 4)
        return false;
    return parts[0] == 10 || (parts[0] == 192 && parts[1] == 168) || (parts[0] == 169 && parts[1] == 254) ||
           (parts[0] == 172 && parts[1] >= 16 && parts[1] <= 31);
}

NearbyInvitation::NearbyInvitation(NearbyMethod method, QString deviceName, QByteArray key,
                                   QStringList addresses, std::optional<int> port,
                                   std::optional<QString> service)
    : m_method(method), m_deviceName(std::move(deviceName)), m_key(std::move(key)),
      m_addresses(std::move(addresses)), m_port(port), m_service(std::move(service))
{
}

QString NearbyInvitation::encode() const
{
    FormQuery query{
        {QStringLiteral("device"), m_deviceName},
        {QStringLiteral("key"), QString::fromLatin1(m_key.toBase64(QByteArray::Base64UrlEncoding))},
    };
    if (m_port)
        query.append({QStringLiteral("port"), QString::number(*m_port)});
    // An empty list writes no "ip" at all, and decode turns a missing "ip" back into an empty
    // list. Writing it empty would read back as a list with one empty address.
    if (!m_addresses.isEmpty())
        query.append({QStringLiteral("ip"), m_addresses.join(QLatin1Char(','))});
    if (m_service)
        query.append({QStringLiteral("service"), *m_service});
    return scheme + QStringLiteral("://") + host + QLatin1Char('/') + nearbyMethodName(m_method) +
           QLatin1Char('?') + encodeFormQuery(query);
}

NearbyInvitation NearbyInvitation::decode(QStringView text)
{
    // Counted before trimming and parsing, so white space around the code uses up the limit too.
    if (text.size() > maxCodeLength)
        nearbyInvitationFails("Pairing code is too long");
    const QUrl url(trimWhiteSpace(text).toString(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != scheme || url.host() != host)
        nearbyInvitationFails("Invalid pairing code");
    // Taken still percent-encoded, so that an encoded "&" or "=" inside the device name is not
    // mistaken for a separator.
    const std::optional<FormQuery> query = decodeFormQuery(url.query(QUrl::FullyEncoded));
    if (!query)
        nearbyInvitationFails("Invalid pairing code");

    // The whole path is compared, case included: "/lan" matches, "/lan/" and "/LAN" leave the
    // method unset. That is refused further down, after the key has been read.
    const QString path = url.path(QUrl::FullyEncoded);
    std::optional<NearbyMethod> method;
    for (const NearbyMethod candidate : {NearbyMethod::lan, NearbyMethod::bluetooth}) {
        if (path == QLatin1Char('/') + nearbyMethodName(candidate)) {
            method = candidate;
            break;
        }
    }
    const std::optional<QString> deviceName = nearbyInvitationParameter(*query, QStringLiteral("device"));
    // A missing key is read as an empty text, which decodes to no bytes and is refused by the size
    // test below. Only a key that is present but malformed gives the Base64 message.
    QByteArray key =
        nearbyInvitationKey(nearbyInvitationParameter(*query, QStringLiteral("key")).value_or(QString()));
    const std::optional<int> port =
        nearbyInvitationPort(nearbyInvitationParameter(*query, QStringLiteral("port")));
    const std::optional<QString> ip = nearbyInvitationParameter(*query, QStringLiteral("ip"));
    const QStringList addresses = ip ? ip->split(QLatin1Char(',')) : QStringList();
    std::optional<QString> service = nearbyInvitationParameter(*query, QStringLiteral("service"));

    if (!method || !deviceName || isBlank(*deviceName) ||
        codePointCount(*deviceName) > maxDeviceNameCodePoints || key.size() != keyBytes)
        nearbyInvitationFails("Invalid pairing parameters");
    // Each transport has its own required values: a port and one to four addresses for the local
    // network, a service UUID for Bluetooth.
    if (*method == NearbyMethod::lan) {
        if (!port || *port < minPort || *port > maxPort || addresses.isEmpty() ||
            addresses.size() > maxAddresses)
            nearbyInvitationFails("Invalid pairing parameters");
        for (const QString& address : addresses) {
            if (!isNearbyAddress(address))
                nearbyInvitationFails("Invalid pairing parameters");
        }
    } else if (!service || !isValidUuidText(*service)) {
        nearbyInvitationFails("Invalid pairing parameters");
    }
    return NearbyInvitation(*method, *deviceName, std::move(key), addresses, port, std::move(service));
}

} // namespace velk
