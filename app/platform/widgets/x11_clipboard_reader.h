#pragma once

#include <QString>
#include <QStringList>

#include <chrono>

namespace velk {

// Which of X's selections a read asks: the clipboard (Ctrl+V) or the primary selection (the
// middle-click paste).
enum class X11Selection { clipboard, primary };

// What reading the X clipboard's text gave.
struct X11ClipboardText {
    enum class Outcome {
        text,
        // The clipboard holds no text (no owner, or one that offers none).
        none,
        // The owner did not answer in time or the transfer broke off: there is no text to be had
        // now, and asking again on another connection would only wait as long.
        failed,
        // No X server or no X library: the reader cannot run here at all.
        unavailable,
    };
    Outcome outcome = Outcome::unavailable;
    QString text;
    // Bytes past the cap were dropped.
    bool cut = false;
};

// Reads the text of an X selection over a connection of its own, so that it blocks only the
// calling thread, never Qt's: call it on a worker thread. At most `byteCap` bytes are kept and the
// whole read ends by `deadline`. A transfer in increments is never left half done: past the cap
// the rest is taken off unread to its end, and one that runs out of time is ended where the owner
// sees it, so that the owner is free for the next request.
X11ClipboardText readX11ClipboardText(qsizetype byteCap, std::chrono::milliseconds deadline,
                                      X11Selection selection = X11Selection::clipboard);

// The formats the X clipboard's owner offers (its TARGETS), read the same way.
struct X11ClipboardTargets {
    enum class Outcome {
        listed,
        // The owner lists nothing.
        none,
        failed,
        unavailable,
    };
    Outcome outcome = Outcome::unavailable;
    QStringList names;
};
X11ClipboardTargets readX11ClipboardTargets(std::chrono::milliseconds deadline,
                                            X11Selection selection = X11Selection::clipboard);

} // namespace velk
