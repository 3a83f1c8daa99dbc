#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace velk {

// The clipboard refused a text or gave back something else than was written; raised by
// Clipboard operations. Screens show their copy-failed message for it; other errors are bugs.
class ClipboardError : public std::runtime_error {
public:
    explicit ClipboardError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// How a text put on the clipboard may be treated by clipboard managers.
enum class ClipboardContent {
    plain,
    // A key, pairing code or the like: marked so that clipboard histories do not keep it.
    secret,
};

// The UTF-8 bytes that surely hold `characters` characters of a paste, with a little to spare: a
// character takes at most four bytes of UTF-8 (and at most two UTF-16 units).
inline qsizetype clipboardByteCap(qsizetype characters)
{
    return std::max<qsizetype>(0, characters) * 4 + 64;
}

// The system clipboard as the application uses it: texts out, texts and images in.
class Clipboard {
public:
    virtual ~Clipboard() = default;

    // Puts the text on the clipboard and completes only once reading it back gave the same
    // text; otherwise throws ClipboardError.
    virtual QCoro::Task<> setText(QString text, ClipboardContent content = ClipboardContent::plain) = 0;
    // The plain text on the clipboard; none when it holds no text.
    virtual QCoro::Task<std::optional<QString>> text() = 0;
    // The same for a reader with room for only so much: at most about `byteCap` bytes of its UTF-8
    // are needed, and a clipboard that can stop a long transfer there does.
    virtual QCoro::Task<std::optional<QString>> textUpTo(qsizetype byteCap)
    {
        Q_UNUSED(byteCap);
        auto reading = text();
        co_return co_await reading;
    }
    // The image on the clipboard as PNG bytes; none when it holds no image. Throws
    // ClipboardError when the image cannot be read.
    virtual QCoro::Task<std::optional<QByteArray>> imagePng() = 0;
};

} // namespace velk
