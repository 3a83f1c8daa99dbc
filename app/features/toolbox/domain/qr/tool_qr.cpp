#include "features/toolbox/domain/qr/tool_qr.h"

#include <qrencode.h>

#include <memory>

namespace velk {

std::optional<QrSymbol> validateToolQr(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty() || bytes.size() > toolQrByteCapacity)
        return std::nullopt;
    // Version 0 lets the encoder pick the smallest version that holds the data.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData()), 0,
                          QR_ECLEVEL_M),
        &QRcode_free);
    if (!code || code->width <= 0)
        return std::nullopt;
    QrSymbol symbol;
    symbol.size = code->width;
    symbol.version = code->version;
    symbol.modules = QByteArray(reinterpret_cast<const char*>(code->data), qsizetype(code->width) * code->width);
    return symbol;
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
