#pragma once

#include "features/app_update/domain/release_signature.h"
#include "features/app_update/domain/update_types.h"

#include <QByteArray>
#include <QList>

#include <optional>

namespace velk {

class JsonValue;

// The update feed: UTF-8 JSON, at most this many bytes.
inline constexpr qint64 kUpdateFeedMaxBytes = 262144;
// The largest package the feed may announce.
inline constexpr qint64 kUpdatePackageMaxBytes = 1073741824;

// Reads the feed's entry for the target: the newer release, or none when there is nothing newer
// for this installation. Throws UpdateFormatError with the rule's message for anything the feed
// gets wrong, including a Windows installer release whose signature does not check out under
// `key` (checked before the versions are compared, so an older release with a bad signature
// fails too).
std::optional<AppRelease> readAppRelease(const QByteArray& feed, const UpdateTarget& target,
                                         const ReleaseKey& key = ReleaseKey::builtIn());

// The package of a release entry for the channel's extension ("exe", "msix", "apk"); throws
// UpdateFormatError("Invalid update package") unless path, size and digest all hold.
UpdatePackage readUpdatePackage(const JsonValue& release, const QString& extension, const QString& build);

// Exactly `count` numbers from a dotted version of at most `count` parts of 1 to 10 ASCII digits,
// padded with zeros ("1.2" with 3 gives 1, 2, 0). Throws UpdateFormatError("Invalid numeric version").
QList<qint64> updateVersionParts(const QString& text, int count);
// Negative, zero or positive as `a` is older than, equal to or newer than `b` (same lengths).
int compareUpdateVersions(const QList<qint64>& a, const QList<qint64>& b);

} // namespace velk
