/*
 * Checks the pairing code that carries a device name, a key and connection details as a URL,
 * together with the address check and form encoding it depends on. Invitations are encoded and
 * compared with exact text, then decoded and compared with the original. Hand-built codes go
 * through a helper that returns the error message, which shows the stage that refused them:
 * length, URL and query syntax, key encoding, or the parameter rules. The port and address rules
 * apply to the LAN method and the service id to Bluetooth, so the same bad value can fail in one
 * and pass in the other.
 */
#include "features/product_discovery/domain/nearby/form_query.h"
#include "features/product_discovery/domain/nearby/nearby_errors.h"
#include "features/product_discovery/domain/nearby/nearby_invitation.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace velk;

namespace {

// Must stay in step with keyText below, which is these 32 bytes in Base64: 0x20 0x21 0x22 become
// "ICEi", and the final 0x3e 0x3f become "Pj8=".
QByteArray nearbyTestKey()
{
    QByteArray key;
    for (int b = 0x20; b <= 0x3f; ++b)
        key.append(char(b));
    return key;
}

NearbyInvitation lanInvitation()
{
    return NearbyInvitation(NearbyMethod::lan, QStringLiteral("Desk PC"), nearbyTestKey(),
                            {QStringLiteral("192.168.1.20"), QStringLiteral("10.0.0.5")}, 40123);
}

// The message of the NearbyFormatError that decoding raises, or "no error".
std::string decodeFailure(const QString& text)
{
    // Other exception types are left to escape, so they fail the running test instead of passing
    // for a refusal.
    try {
        NearbyInvitation::decode(text);
    } catch (const NearbyFormatError& error) {
        return error.what();
    }
    return "no error";
}

// Already escaped for use in a query: 32 bytes need 44 Base64 characters, the last being one "=",
// written here as %3D.
const QString keyText = QStringLiteral("ICEiIyQlJicoKSorLC0uLzAxMjM0NTY3ODk6Ozw9Pj8%3D");

QString lanCode(const QString& query)
{
    return u"velk-nearby://v1/lan?"_qs + query;
}
// The service is appended last and unescaped, so a caller can add further parameters after it,
// such as "&port=abc".
QString bluetoothCode(const QString& service)
{
    return u"velk-nearby://v1/bluetooth?device=Desk&key="_qs + keyText + u"&service="_qs + service;
}

} // namespace

TEST(NearbyInvitation, WritesTheKeyInUrlSafeBase64WithItsPaddingEscaped)
{
    EXPECT_EQ(lanInvitation().encode(), u"velk-nearby://v1/lan?device=Desk+PC&key="_qs + keyText +
                                            u"&port=40123&ip=192.168.1.20%2C10.0.0.5"_qs);

    // The first key contains no character that differs between the two Base64 alphabets, so a key
    // of 0xFF bytes is needed: it gives 42 underscores where the standard alphabet has slashes.
    // The last four bits, padded with two zeros, make 60, which is "8". Without a port or
    // addresses, those parameters are left out of the code.
    const NearbyInvitation ones(NearbyMethod::bluetooth, QStringLiteral("Velk"), QByteArray(32, char(0xFF)),
                                {}, std::nullopt, QStringLiteral("6f1c2a90-1b2c-4d3e-8f40-123456789abc"));
    EXPECT_EQ(ones.encode(), u"velk-nearby://v1/bluetooth?device=Velk&key="
                             "__________________________________________8%3D"
                             "&service=6f1c2a90-1b2c-4d3e-8f40-123456789abc"_qs);
}

TEST(NearbyInvitation, ReadsBackWhatItWrites)
{
    const NearbyInvitation lan = lanInvitation();
    const NearbyInvitation read = NearbyInvitation::decode(lan.encode());
    EXPECT_EQ(read, lan);
    EXPECT_EQ(read.key(), nearbyTestKey());

    // The name holds the query's own separators "&", "=" and "+", plus a character outside the
    // basic plane, so a missed escape would split or alter it. The upper-case service id must also
    // compare equal after the round trip.
    const NearbyInvitation ones(NearbyMethod::bluetooth, QString::fromUtf8("Ünïcode & co=1+1 \U0001F4BB"),
                                QByteArray(32, char(0xFF)), {}, std::nullopt,
                                QStringLiteral("6F1C2A90-1B2C-4D3E-BF40-123456789ABC"));
    EXPECT_EQ(NearbyInvitation::decode(ones.encode()), ones);
    // White space around the code is ignored; the name is kept untrimmed.
    const NearbyInvitation spaced(NearbyMethod::lan, QStringLiteral(" Desk "), nearbyTestKey(),
                                  {QStringLiteral("10.0.0.1")}, 1024);
    // The name's own spaces are written as "+", so trimming the code cannot reach them. U+3000
    // shows that trimming covers more than ASCII white space.
    EXPECT_EQ(NearbyInvitation::decode(u"  \n"_qs + spaced.encode() + u"\t \u3000"_qs), spaced);
}

TEST(NearbyInvitation, RefusesCodesThatBreakTheRules)
{
    const QString good = u"device=Desk&key="_qs + keyText;
    // Rows sit in pairs around a limit where there is one: ports 1023 and 1024, names of 64 and 65
    // characters. In "port=+2000" the plus decodes to a space, so the port is not purely digits.
    // Key "AAEC" is valid Base64 but only three bytes, hence a parameter error rather than a
    // Base64 one. "Desk%zz" also lacks a port, yet reports a bad code, because the query is
    // decoded before its parameters are judged.
    const struct {
        QString code;
        std::string expected;
    } cases[] = {
        {lanCode(good + u"&port=1024&ip=10.0.0.1"_qs), "no error"},
        {lanCode(good + u"&port=65535&ip=10.0.0.1,172.16.0.1,172.31.255.255,169.254.1.1"_qs), "no error"},
        {lanCode(good + u"&port=1023&ip=10.0.0.1"_qs), "Invalid pairing parameters"},
        {lanCode(good + u"&port=65536&ip=10.0.0.1"_qs), "Invalid pairing parameters"},
        {lanCode(good + u"&port=abc&ip=10.0.0.1"_qs), "Invalid pairing parameters"},
        {lanCode(good + u"&port=+2000&ip=10.0.0.1"_qs), "Invalid pairing parameters"},
        {lanCode(good + u"&ip=10.0.0.1"_qs), "Invalid pairing parameters"},
        {lanCode(good + u"&port=2000"_qs), "Invalid pairing parameters"},
        {lanCode(good + u"&port=2000&ip=10.0.0.1,10.0.0.2,10.0.0.3,10.0.0.4,10.0.0.5"_qs),
         "Invalid pairing parameters"},
        {lanCode(good + u"&port=2000&ip=127.0.0.1"_qs), "Invalid pairing parameters"},
        {lanCode(good + u"&port=2000&ip=8.8.8.8"_qs), "Invalid pairing parameters"},
        {lanCode(good + u"&port=2000&ip=172.32.0.1"_qs), "Invalid pairing parameters"},
        {lanCode(good + u"&port=2000&ip=192.168.1.256"_qs), "Invalid pairing parameters"},
        {lanCode(good + u"&port=2000&ip=10.0.0.1,"_qs), "Invalid pairing parameters"},
        {lanCode(u"device=Desk&port=2000&ip=10.0.0.1"_qs), "Invalid pairing parameters"},
        {lanCode(u"key="_qs + keyText + u"&port=2000&ip=10.0.0.1"_qs), "Invalid pairing parameters"},
        {lanCode(u"device=+++&key="_qs + keyText + u"&port=2000&ip=10.0.0.1"_qs),
         "Invalid pairing parameters"},
        {lanCode(u"device="_qs + QString(64, u'd') + u"&key="_qs + keyText + u"&port=2000&ip=10.0.0.1"_qs),
         "no error"},
        {lanCode(u"device="_qs + QString(65, u'd') + u"&key="_qs + keyText + u"&port=2000&ip=10.0.0.1"_qs),
         "Invalid pairing parameters"},
        // 64 code points outside the basic plane are 128 UTF-16 units, and still pass.
        {lanCode(u"device="_qs + u"%F0%9F%92%BB"_qs.repeated(64) + u"&key="_qs + keyText +
                 u"&port=2000&ip=10.0.0.1"_qs),
         "no error"},
        {lanCode(u"device=Desk&key=AAEC&port=2000&ip=10.0.0.1"_qs), "Invalid pairing parameters"},
        // The standard alphabet, missing padding and a bad escape are not the key's encoding.
        {lanCode(u"device=Desk&key=ICEiIyQlJicoKSorLC0uLzAxMjM0NTY3ODk6Ozw9Pj8&port=2000&ip=10.0.0.1"_qs),
         "Invalid Base64 key"},
        {lanCode(u"device=Desk&key=%2F%2B%3D%3D&port=2000&ip=10.0.0.1"_qs), "Invalid Base64 key"},
        {lanCode(u"device=Desk%zz&key="_qs + keyText), "Invalid pairing code"},
        {lanCode(u"device=%C3&key="_qs + keyText), "Invalid pairing code"},
        {u"velk-nearby://v1/usb?device=Desk&key="_qs + keyText, "Invalid pairing parameters"},
        {u"velk-nearby://v2/lan?device=Desk&key="_qs + keyText, "Invalid pairing code"},
        {u"https://v1/lan?device=Desk&key="_qs + keyText, "Invalid pairing code"},
        {u"velk-nearby:lan"_qs, "Invalid pairing code"},
        {u""_qs, "Invalid pairing code"},
        {bluetoothCode(u"00000000-0000-0000-0000-000000000000"_qs), "no error"},
        {bluetoothCode(u"ffffffff-ffff-ffff-ffff-ffffffffffff"_qs), "no error"},
        {bluetoothCode(u"6f1c2a90-1b2c-9d3e-8f40-123456789abc"_qs), "Invalid pairing parameters"},
        {bluetoothCode(u"6f1c2a90-1b2c-4d3e-cf40-123456789abc"_qs), "Invalid pairing parameters"},
        {bluetoothCode(u"6F1C2A90-1B2C-4D3E-8F40-123456789ABC"_qs), "no error"},
        {u"velk-nearby://v1/bluetooth?device=Desk&key="_qs + keyText, "Invalid pairing parameters"},
        // What the method does not use is taken over untested.
        {bluetoothCode(u"00000000-0000-0000-0000-000000000000&port=abc&ip=8.8.8.8"_qs), "no error"},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the streamed code identifies the
    // row that failed.
    for (const auto& c : cases)
        EXPECT_EQ(decodeFailure(c.code), c.expected) << c.code.toStdString();
}

TEST(NearbyInvitation, LengthIsCheckedBeforeParsing)
{
    // "pad" is not a known parameter and is ignored, so it can stretch a valid code to any length
    // without changing its meaning.
    const QString base = lanCode(u"device=Desk&key="_qs + keyText + u"&port=2000&ip=10.0.0.1&pad="_qs);
    // Fills the code to exactly the maximum, which must still pass; one more character must not.
    const QString exact = base + QString(NearbyInvitation::maxCodeLength - base.size(), u'p');
    EXPECT_EQ(decodeFailure(exact), "no error");
    EXPECT_EQ(decodeFailure(exact + u'p'), "Pairing code is too long");
    // Trimming first would leave an empty text and give "Invalid pairing code", so this message
    // proves that the raw length is measured.
    EXPECT_EQ(decodeFailure(QString(1025, u' ')), "Pairing code is too long");
}

TEST(NearbyInvitation, ReadsTheUnusedParametersOfAMethodAsTheyAre)
{
    const NearbyInvitation read = NearbyInvitation::decode(
        bluetoothCode(u"00000000-0000-0000-0000-000000000000&port=2000&ip=8.8.8.8"_qs));
    EXPECT_EQ(read.method(), NearbyMethod::bluetooth);
    EXPECT_EQ(read.port(), 2000);
    EXPECT_EQ(read.addresses(), QStringList{u"8.8.8.8"_qs});
}

TEST(NearbyAddress, TakesPrivateAndLinkLocalIpv4Only)
{
    // The private 172 block runs from 172.16 to 172.31, so 172.15 and 172.32 are its nearest
    // misses, as 192.169 and 169.255 are for theirs. The row ending in a newline matters if
    // matching is done by pattern, since "$" also matches just before a final newline.
    const struct {
        const char* text;
        bool nearby;
    } cases[] = {
        {"10.255.255.255", true}, {"192.168.255.255", true}, {"169.254.0.1", true},     {"172.16.0.1", true},
        {"172.31.255.255", true}, {"10.0.0.1", true},        {"172.15.255.255", false}, {"172.32.0.1", false},
        {"224.0.0.1", false},     {"0.0.0.0", false},        {"127.0.0.1", false},      {"8.8.8.8", false},
        {"1234.1.1.1", false},    {"10.0.0.1.5", false},     {"10.0.0", false},         {"10.0.0.256", false},
        {"10.0.0.1\n", false},    {" 10.0.0.1", false},      {"10.0.0.-1", false},      {"", false},
        {"192.169.0.1", false},   {"169.255.0.1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isNearbyAddress(QString::fromLatin1(c.text)), c.nearby) << c.text;
    // Digits of other scripts are not ASCII digits.
    EXPECT_FALSE(isNearbyAddress(u"١٠.0.0.1"));
}

TEST(FormQuery, EscapesEveryByteButTheUnreservedOnesAndReadsThemBack)
{
    // A literal "+" must become %2B because a bare one stands for a space. The null value comes
    // back as empty text, which QString treats as equal to null.
    const FormQuery pairs{{u"a b"_qs, u"x+y,z=&%~-._"_qs}, {u"é"_qs, QString()}};
    const QString text = encodeFormQuery(pairs);
    EXPECT_EQ(text, u"a+b=x%2By%2Cz%3D%26%25~-._&%C3%A9="_qs);
    EXPECT_EQ(decodeFormQuery(text), pairs);
    // An empty piece between two ampersands is skipped, a name without "=" gets an empty value,
    // and hex digits may be in either case: %41 is "A", %4a and %4A are both "J".
    EXPECT_EQ(decodeFormQuery(u"a&&b=%41%4a%4A"), (FormQuery{{u"a"_qs, QString()}, {u"b"_qs, u"AJJ"_qs}}));
    // Three ways to fail, each giving no result rather than a partial one: an escape cut short, a
    // digit that is not hex, and a byte that is not valid UTF-8.
    EXPECT_FALSE(decodeFormQuery(u"a=%4").has_value());
    EXPECT_FALSE(decodeFormQuery(u"a=%g0").has_value());
    EXPECT_FALSE(decodeFormQuery(u"a=%FF").has_value());
}
