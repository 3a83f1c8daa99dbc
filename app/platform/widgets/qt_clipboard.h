#pragma once

#include "platform/clipboard.h"

namespace velk {

// The clipboard of the running QGuiApplication (QClipboard). A written text counts only when
// reading the clipboard back gives it; a secret carries the "x-kde-passwordManagerHint"
// entry "secret", which clipboard managers take as a sign not to keep it.
class QtClipboard : public Clipboard {
public:
    static constexpr const char* passwordManagerHint = "x-kde-passwordManagerHint";

    QCoro::Task<> setText(QString text, ClipboardContent content = ClipboardContent::plain) override;
    QCoro::Task<std::optional<QString>> text() override;
    QCoro::Task<std::optional<QByteArray>> imagePng() override;
};

} // namespace velk
