// Pairing codes, form queries and sealed nearby messages, over any input: only the documented
// format errors are thrown; a code that reads keeps every rule and writes back to a code that
// reads the same; a query that reads writes back to one that reads the same; opening any bytes
// fails only with the frame, authentication or message errors, and what opens is an object.

#include "features/product_discovery/domain/nearby/nearby_invitation.h"
#include "core/json/json_error.h"
#include "core/system/secure_random.h"
#include "core/text/text_measures.h"
#include "features/product_discovery/domain/development/uuid_text.h"
#include "features/product_discovery/domain/nearby/aes_gcm.h"
#include "features/product_discovery/domain/nearby/form_query.h"
#include "features/product_discovery/domain/nearby/nearby_cipher.h"
#include "features/product_discovery/domain/nearby/nearby_errors.h"

#include "fuzz/fuzz_support.h"

using namespace velk;
using velk::fuzz::check;

namespace {

void nearbyInvitationRead(const QString& text)
{
    try {
        const NearbyInvitation invitation = NearbyInvitation::decode(text);
        check(invitation.key().size() == NearbyInvitation::keyBytes, "a key that is not 32 bytes");
        check(!isBlank(invitation.deviceName()) &&
                  codePointCount(invitation.deviceName()) <= NearbyInvitation::maxDeviceNameCodePoints,
              "a bad device name");
        if (invitation.method() == NearbyMethod::lan) {
            check(invitation.port() && *invitation.port() >= 1024 && *invitation.port() <= 65535,
                  "a bad port");
            check(!invitation.addresses().isEmpty() && invitation.addresses().size() <= 4,
                  "a bad address count");
            for (const QString& address : invitation.addresses())
                check(isNearbyAddress(address), "an address that is not nearby");
        } else {
            check(invitation.service() && isValidUuidText(*invitation.service()), "a bad service");
        }
        const QString again = invitation.encode();
        // A name of lone surrogates cannot be written in UTF-8; everything else reads back.
        if (QString::fromUtf8(invitation.deviceName().toUtf8()) == invitation.deviceName() &&
            again.size() <= NearbyInvitation::maxCodeLength)
            check(NearbyInvitation::decode(again) == invitation, "a code that does not read back");
    } catch (const NearbyFormatError&) {
    }

    if (const std::optional<FormQuery> query = decodeFormQuery(text)) {
        const std::optional<FormQuery> again = decodeFormQuery(encodeFormQuery(*query));
        check(again == query, "a query that does not read back");
    }
}

void nearbyInvitationOpen(const QByteArray& bytes)
{
    ScriptedRandom random;
    const NearbyCipher cipher(QByteArray(32, char(0x20)), random);
    for (const bool asReply : {false, true}) {
        try {
            const JsonValue message =
                asReply ? cipher.open(bytes, QByteArray(12, char(0x01))) : cipher.open(bytes);
            check(message.isObject(), "an opened message that is not an object");
        } catch (const NearbyFormatError&) {
        } catch (const AesGcmAuthenticationError&) {
        } catch (const JsonFormatError&) {
        }
    }
    if (bytes.size() >= NearbyCipher::nonceBytes)
        check(NearbyCipher::requestId(bytes).size() == 16, "a request id that is not 16 characters");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    velk::fuzz::forEachText(data, size, nearbyInvitationRead);
    nearbyInvitationOpen(velk::fuzz::bytesOf(data, size));
    return 0;
}
