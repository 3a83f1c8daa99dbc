/*
 * Checks the encrypted frames that nearby devices exchange, first AES-GCM alone against a known
 * vector, then the cipher built on it. A random source that repeats one chosen byte fixes the
 * nonce, so frames and tags can be compared with constants. A frame is a 12-byte nonce, the
 * ciphertext and a 16-byte tag, so sealing adds 28 bytes to the compact JSON. A reply is bound to
 * the request frame it answers, which is why both sealing and opening a reply take that request.
 * Failures are turned into short strings so that a malformed frame, failed authentication and bad
 * JSON can be told apart.
 */
#include "core/json/json_error.h"
#include "core/system/secure_random.h"
#include "features/product_discovery/domain/nearby/aes_gcm.h"
#include "features/product_discovery/domain/nearby/nearby_cipher.h"
#include "features/product_discovery/domain/nearby/nearby_errors.h"
#include "support/repeated_byte_random.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace velk;

namespace {

using velk::test::RepeatedByteRandom;

// A source that cannot deliver.
class BrokenRandom : public SecureRandom {
public:
    quint32 bounded(quint32) override { throw SecureRandomError("broken"); }
    double nextDouble() override { throw SecureRandomError("broken"); }
    QByteArray bytes(qsizetype) override { throw SecureRandomError("broken"); }
};

// 0x20 to 0x3f inclusive gives 32 distinct bytes, the key length used throughout; a 31-byte key
// makes the constructor throw.
QByteArray cipherTestKey()
{
    QByteArray key;
    for (int b = 0x20; b <= 0x3f; ++b)
        key.append(char(b));
    return key;
}

// The compact JSON is 63 bytes long, so its sealed frame is 63 + 28 = 91 bytes. Changing a field
// here also changes the expected size and tag in the known-answer test.
JsonValue reportRequest()
{
    return JsonValue::object({{u"op"_qs, "report"}, {u"taskId"_qs, "00000000-0000-5000-8000-000000000000"}});
}

std::string failureOf(const std::function<void()>& call)
{
    // Handlers are tried in order, so std::exception has to stay last. The "other: " prefix keeps
    // an unexpected exception from matching one of the expected texts.
    try {
        call();
    } catch (const NearbyFormatError& error) {
        return error.what();
    } catch (const AesGcmAuthenticationError&) {
        return "authentication";
    } catch (const JsonFormatError&) {
        return "json";
    } catch (const std::exception& error) {
        return std::string("other: ") + error.what();
    }
    return "no error";
}

} // namespace

TEST(AesGcm, ReproducesTestCaseSixteen)
{
    const QByteArray key =
        QByteArray::fromHex("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308");
    const QByteArray nonce = QByteArray::fromHex("cafebabefacedbaddecaf888");
    const QByteArray plaintext = QByteArray::fromHex(
        "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525"
        "b16aedf5aa0de657ba637b39");
    const QByteArray aad = QByteArray::fromHex("feedfacedeadbeeffeedfacedeadbeefabaddad2");
    const QByteArray sealed = aesGcm::seal(key, nonce, aad, plaintext);
    EXPECT_EQ(
        sealed.left(plaintext.size()).toHex(),
        QByteArray("522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b10"
                   "56828838c5f61e6393ba7a0abcc9f662"));
    EXPECT_EQ(sealed.right(16).toHex(), QByteArray("76fc6ece0f4e1768cddf8853bb2d551b"));
    EXPECT_EQ(aesGcm::open(key, nonce, aad, sealed), plaintext);

    QByteArray changedTag = sealed;
    changedTag[changedTag.size() - 1] = char(changedTag.back() ^ 1);
    EXPECT_THROW(aesGcm::open(key, nonce, aad, changedTag), AesGcmAuthenticationError);
    // Drops the last of the 20 associated bytes while ciphertext and tag stay intact, so the
    // refusal can come only from the associated data.
    EXPECT_THROW(aesGcm::open(key, nonce, aad.left(19), sealed), AesGcmAuthenticationError);
}

TEST(NearbyCipher, KnownRequestAndReply)
{
    RepeatedByteRandom random(char(0xA0));
    const NearbyCipher cipher(cipherTestKey(), random);
    const QByteArray request = cipher.seal(reportRequest());
    EXPECT_EQ(request.size(), 91);
    EXPECT_EQ(request.left(12), QByteArray(12, char(0xA0)));
    EXPECT_EQ(request.right(16).toHex(), QByteArray("636bfce724dd733182965e605445c635"));
    // The id matches the URL-safe Base64 of the nonce: three 0xA0 bytes give "oKCg", and twelve
    // give it four times, with no padding.
    EXPECT_EQ(NearbyCipher::requestId(request), u"oKCgoKCgoKCgoKCg"_qs);

    // The cipher draws its nonce at sealing time, so this changes the next frame. Request and
    // reply share a key, and GCM loses its protection if a nonce repeats under one key.
    random.setByte(char(0xB0));
    const QByteArray reply =
        cipher.seal(JsonValue::object({{u"ok"_qs, true}, {u"report"_qs, nullptr}}), request);
    // The reply's compact JSON is 25 bytes, and 25 + 28 = 53.
    EXPECT_EQ(reply.size(), 53);
    EXPECT_EQ(reply.right(16).toHex(), QByteArray("4010246eebfa1b2248b435293e9d74b1"));

    EXPECT_EQ(cipher.open(request), reportRequest());
    EXPECT_EQ(cipher.open(reply, request).toCompactString(), u"{\"ok\":true,\"report\":null}"_qs);
}

TEST(NearbyCipher, DirectionRequestAndEveryByteAreAuthenticated)
{
    RepeatedByteRandom random(char(0xA0));
    const NearbyCipher cipher(cipherTestKey(), random);
    const QByteArray request = cipher.seal(reportRequest());
    random.setByte(char(0xB0));
    const QByteArray reply = cipher.seal(JsonValue::object({{u"ok"_qs, true}}), request);
    // Without a new nonce byte this frame would equal the first request, and opening the reply
    // against it below would succeed.
    random.setByte(char(0xC0));
    const QByteArray otherRequest = cipher.seal(reportRequest());

    // The frames are intact here; what differs is the role they are opened in, or the request they
    // are tied to.
    EXPECT_EQ(failureOf([&] { cipher.open(request, request); }), "authentication");
    EXPECT_EQ(failureOf([&] { cipher.open(reply); }), "authentication");
    EXPECT_EQ(failureOf([&] { cipher.open(reply, otherRequest); }), "authentication");
    // Covers the nonce (bytes 0 to 11), the ciphertext (12 to 74) and the tag (75 to 90).
    for (qsizetype i = 0; i < request.size(); ++i) {
        QByteArray flipped = request;
        flipped[i] = char(flipped[i] ^ 0x01);
        EXPECT_EQ(failureOf([&] { cipher.open(flipped); }), "authentication") << "byte " << i;
    }
    QByteArray otherKey = cipherTestKey();
    otherKey[0] = 'x';
    EXPECT_EQ(failureOf([&] { NearbyCipher(otherKey, random).open(request); }), "authentication");
}

TEST(NearbyCipher, FramesAndMessagesOutsideTheRulesFail)
{
    RepeatedByteRandom random(char(0x11));
    const NearbyCipher cipher(cipherTestKey(), random);
    // 27 and 65537 bytes lie just outside the accepted sizes. 28 is nonce plus tag with no
    // ciphertext, so it passes the size check and fails at the tag instead.
    EXPECT_EQ(failureOf([&] { cipher.open(QByteArray(27, 'x')); }), "Invalid nearby frame");
    EXPECT_EQ(failureOf([&] { cipher.open(QByteArray(65537, 'x')); }), "Invalid nearby frame");
    EXPECT_EQ(failureOf([&] { cipher.open(QByteArray(28, 'x')); }), "authentication");
    EXPECT_EQ(cipher.seal(JsonValue::object()).size(), 30);

    // Sealed correctly, but not an object or not JSON at all.
    const auto sealRaw = [&](const QByteArray& plaintext) {
        // Sealing directly gets round the object check in the cipher's own seal. The associated
        // data must be that of a request, or open would stop at authentication and never reach the
        // JSON.
        const QByteArray nonce(12, char(0x22));
        return nonce +
               aesGcm::seal(cipherTestKey(), nonce, NearbyCipher::associatedData(std::nullopt), plaintext);
    };
    EXPECT_EQ(failureOf([&] { cipher.open(sealRaw("[]")); }), "Invalid nearby message");
    EXPECT_EQ(failureOf([&] { cipher.open(sealRaw("{\"a\":")); }), "json");
    // The byte 0xff cannot occur in UTF-8, so the text is refused although its JSON structure is
    // complete.
    EXPECT_EQ(failureOf([&] { cipher.open(sealRaw("{\"a\":\"\xff\"}")); }), "json");
    EXPECT_EQ(failureOf([&] { cipher.seal(JsonValue::array()); }), "Invalid nearby message");
}

TEST(NearbyCipher, TheSizeLimitCountsNonceCiphertextAndTag)
{
    RepeatedByteRandom random(char(0x33));
    const NearbyCipher cipher(cipherTestKey(), random);
    // {"t":"…"} is 8 bytes around the text.
    const auto messageOf = [](qsizetype plaintextBytes) {
        return JsonValue::object({{u"t"_qs, QString(plaintextBytes - 8, u'a')}});
    };
    // Confirms the 8-byte overhead before the limit is tested: 65500 letters make 65508 bytes, and
    // 28 more reach 65536 exactly.
    ASSERT_EQ(messageOf(65508).toCompactUtf8().size(), 65508);
    const QByteArray largest = cipher.seal(messageOf(65508));
    EXPECT_EQ(largest.size(), 65536);
    EXPECT_EQ(cipher.open(largest), messageOf(65508));
    EXPECT_EQ(failureOf([&] { cipher.seal(messageOf(65509)); }), "Nearby message exceeds size limit");
}

TEST(NearbyCipher, KeysAndNoncesComeOnlyFromASourceThatWorks)
{
    BrokenRandom broken;
    const NearbyCipher cipher(cipherTestKey(), broken);
    // The constructor accepts the broken source because nothing is drawn until sealing, where the
    // error must reach the caller rather than give way to a weak nonce.
    EXPECT_THROW(cipher.seal(reportRequest()), SecureRandomError);
    EXPECT_THROW(nearbyRandomBytes(32, broken), SecureRandomError);
    EXPECT_THROW(NearbyCipher(QByteArray(31, 'k')), std::invalid_argument);

    // OpenSSL's source: fresh nonces, so two seals of one message differ.
    const NearbyCipher real(cipherTestKey());
    const QByteArray first = real.seal(reportRequest());
    const QByteArray second = real.seal(reportRequest());
    EXPECT_NE(first.left(12), second.left(12));
    EXPECT_EQ(real.open(second), reportRequest());
    EXPECT_EQ(nearbyRandomBytes(32).size(), 32);
}

TEST(OpenSslSecureRandom, StaysWithinItsBounds)
{
    OpenSslSecureRandom random;
    EXPECT_EQ(random.bytes(0).size(), 0);
    EXPECT_EQ(random.bytes(100).size(), 100);
    EXPECT_EQ(random.bounded(0), 0u);
    EXPECT_EQ(random.bounded(1), 0u);
    // With 600 draws, the chance of missing one of six values is negligible, so an unseen value
    // points to a faulty range.
    bool seen[6] = {};
    for (int i = 0; i < 600; ++i) {
        const quint32 value = random.bounded(6);
        // Has to be an ASSERT: it ends the test before an out-of-range value could index past the
        // array.
        ASSERT_LT(value, 6u);
        seen[value] = true;
        const double d = random.nextDouble();
        ASSERT_GE(d, 0.0);
        ASSERT_LT(d, 1.0);
    }
    for (bool s : seen)
        EXPECT_TRUE(s);
}
