/*
 * Packs command-line arguments into a length-prefixed frame and reads such a frame back from a
 * growing buffer. The reader starts from the first byte on each call, so the caller has to pass
 * everything received so far and call again after Incomplete. The single argument "a" gives a
 * 5-byte payload and a 13-byte frame.
 */
#include "runner/hand_over.h"

#include "engine/standard_codec.h"

#include <QtEndian>

namespace velk::runner {

namespace {

constexpr char handOverTag[4] = {'V', 'L', 'K', '1'};

} // namespace

QByteArray encodeHandOver(const QStringList& arguments)
{
    engine::EncodableList list;
    list.reserve(size_t(arguments.size()));
    for (const QString& argument : arguments)
        list.emplace_back(argument);
    const QByteArray payload = engine::StandardCodec::encode(engine::EncodableValue(std::move(list)));
    // A real frame has at least its header, so an empty array can only mean the refusal.
    if (payload.size() > kMaxHandOverPayloadBytes)
        return {};
    QByteArray frame(handOverTag, sizeof handOverTag);
    char length[4];
    qToLittleEndian(quint32(payload.size()), length);
    frame.append(length, sizeof length);
    frame.append(payload);
    return frame;
}

HandOverRead readHandOver(const QByteArray& received, QStringList* arguments)
{
    // A wrong tag is refused with its first bytes, before anything else is waited for.
    const qsizetype tagBytes = qMin(received.size(), qsizetype(sizeof handOverTag));
    if (QByteArrayView(received).first(tagBytes) != QByteArrayView(handOverTag, tagBytes))
        return HandOverRead::Invalid;
    if (received.size() < kHandOverHeaderBytes)
        return HandOverRead::Incomplete;
    const quint32 length = qFromLittleEndian<quint32>(received.constData() + sizeof handOverTag);
    // Checked before waiting for the payload, so an oversized length is refused as soon as the
    // header is in.
    if (length > quint32(kMaxHandOverPayloadBytes))
        return HandOverRead::Invalid;
    const qsizetype frameBytes = kHandOverHeaderBytes + qsizetype(length);
    if (received.size() < frameBytes)
        return HandOverRead::Incomplete;
    if (received.size() > frameBytes)
        return HandOverRead::Invalid;

    const auto value = engine::StandardCodec::decode(received.mid(kHandOverHeaderBytes));
    if (!value || !value->is<engine::EncodableList>())
        return HandOverRead::Invalid;
    // Gathered aside, so the caller's list changes only once each item has proved to be a text.
    QStringList read;
    for (const engine::EncodableValue& item : value->as<engine::EncodableList>()) {
        if (!item.is<QString>())
            return HandOverRead::Invalid;
        read << item.as<QString>();
    }
    if (arguments)
        *arguments = std::move(read);
    return HandOverRead::Complete;
}

} // namespace velk::runner
