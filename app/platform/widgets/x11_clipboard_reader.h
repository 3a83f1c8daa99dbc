#pragma once

#include <QString>
#include <QStringList>

#include <chrono>

namespace velk {

// What reading the X clipboard's text gave.
struct X11ClipboardText {
    enum class Outcome {
        text,
        // The clipboard holds no text (no owner, or one that offers none).
        none,
        // No X server, or the owner did not answer in time: ask Qt instead.
        failed,
    };
    Outcome outcome = Outcome::failed;
    QString text;
    // Bytes past the cap were dropped.
    bool cut = false;
};

// Reads the text of the X CLIPBOARD selection over a connection of its own, so that it blocks only
// the calling thread, never Qt's: call it on a worker thread. At most `byteCap` bytes are kept (a
// larger transfer is stopped there) and the whole read ends by `deadline`. Gives `failed` where there
// is no X server to ask.
X11ClipboardText readX11ClipboardText(qsizetype byteCap, std::chrono::milliseconds deadline);

// The formats the X clipboard's owner offers (its TARGETS), read the same way.
struct X11ClipboardTargets {
    enum class Outcome {
        listed,
        // The owner lists nothing.
        none,
        failed,
    };
    Outcome outcome = Outcome::failed;
    QStringList names;
};
X11ClipboardTargets readX11ClipboardTargets(std::chrono::milliseconds deadline);

} // namespace velk
