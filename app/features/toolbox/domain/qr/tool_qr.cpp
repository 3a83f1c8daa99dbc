/*
 * Turns text into QR modules and picks the QR text out of scan results. Both public encoders go
 * through one helper and differ only in level and byte limit; it encodes the UTF-8 bytes and gives
 * none on any failure.
 */
#include "features/toolbox/domain/qr/tool_qr.h"

#include "features/toolbox/domain/qr/lib_qrencode.h"

#include <memory>

namespace velk {

namespace {

// Version 40 in byte mode holds 2953 bytes at level L.
constexpr int toolQrByteCapacityL = 2953;

std::optional<QrSymbol> encodeToolQrBytes(const QString& text, QRecLevel level, int capacity)
{
    const QByteArray bytes = text.toUtf8();
    // The limit counts UTF-8 bytes, not characters: "分" takes three, so 777 of them make 2331
    // bytes and just fit level M.
    if (bytes.isEmpty() || bytes.size() > capacity)
        return std::nullopt;
    const LibQrencode* qrencode = libQrencode();
    if (!qrencode)
        return std::nullopt;
    // Version 0 lets the encoder pick the smallest version that holds the data.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        qrencode->QRcode_encodeData(int(bytes.size()),
                                    reinterpret_cast<const unsigned char*>(bytes.constData()), 0, level),
        qrencode->QRcode_free);
    if (!code || code->width <= 0)
        return std::nullopt;
    QrSymbol symbol;
    symbol.size = code->width;
    symbol.version = code->version;
    // Copies the modules, because `code` frees its buffer on return. A symbol 21 modules wide
    // gives 21 * 21 = 441 bytes.
    symbol.modules =
        QByteArray(reinterpret_cast<const char*>(code->data), qsizetype(code->width) * code->width);
    return symbol;
}

} // namespace

std::optional<QrSymbol> validateToolQr(const QString& text)
{
    return encodeToolQrBytes(text, QR_ECLEVEL_M, toolQrByteCapacity);
}

std::optional<QrSymbol> encodeQrLevelL(const QString& text)
{
    return encodeToolQrBytes(text, QR_ECLEVEL_L, toolQrByteCapacityL);
}

std::optional<QString> qrValue(const std::optional<QList<ScannedCode>>& result)
{
    if (!result)
        return std::nullopt;
    for (const ScannedCode& code : *result) {
        if (code.format == ScannedCode::Format::qr && !code.text.isEmpty())
            return code.text;
    }
    return std::nullopt;
}

} // namespace velk
