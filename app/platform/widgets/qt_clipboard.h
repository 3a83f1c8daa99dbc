#pragma once

#include "platform/clipboard.h"

#include <QObject>

#include <chrono>
#include <functional>

namespace velk {

// The clipboard of the running QGuiApplication (QClipboard). On X11 textUpTo() reads the selection,
// and imagePng() first lists the owner's formats, on a worker thread over a connection of its own:
// QClipboard waits for the owner on the UI thread, which a large text holds for longer than a frame,
// and an owner that never answers for seconds. A read that fails there raises ClipboardError rather
// than ask Qt, which would wait on the same owner on the UI thread; only where the reader cannot run
// (no X server) is Qt asked. A written
// text counts only when reading the clipboard back gives it; a secret carries the "x-kde-passwordManagerHint"
// entry "secret", which clipboard managers take as a sign not to keep it.
class QtClipboard : public Clipboard {
public:
    static constexpr const char* passwordManagerHint = "x-kde-passwordManagerHint";

    QCoro::Task<> setText(QString text, ClipboardContent content = ClipboardContent::plain) override;
    QCoro::Task<std::optional<QString>> text() override;
    QCoro::Task<std::optional<QString>> textUpTo(qsizetype byteCap) override;
    QCoro::Task<std::optional<QByteArray>> imagePng() override;

    // How long the X read may take before it counts as failed.
    static constexpr std::chrono::milliseconds x11ReadDeadline{2000};
};

// Where a paste reads from: the clipboard (Ctrl+V, Shift+Insert, the menu's Paste) or, where the
// system has one, the primary selection (the middle-click paste).
enum class PasteSource { clipboard, selection };

// What reading a paste brought.
struct PastedText {
    enum class Outcome {
        text,
        // Nothing to paste.
        none,
        // The owner did not hand its text over: the paste says so, the field stays as it was.
        unreadable,
    };
    Outcome outcome = Outcome::none;
    QString text;
    // The source held more than was asked for; what came is the start of it.
    bool cut = false;
};

// Reads the text of `source` (at most `byteCap` bytes of it) without holding the UI thread and
// hands what came to `done` on the UI thread, unless `receiver` is gone by then. A read that fails
// is reported as unreadable, never tried again on the UI thread; only where the X reader cannot run
// is Qt asked, which there (the offscreen platform, another system's clipboard in this process)
// answers at once.
void readClipboardText(QObject* receiver, qsizetype byteCap, PasteSource source,
                       std::function<void(PastedText)> done);

} // namespace velk
