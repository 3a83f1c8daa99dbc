#pragma once

#include <QByteArray>
#include <QGuiApplication>
#include <QtGlobal>

#include <atomic>
#include <thread>

#include <xcb/xcb.h>

namespace velk::test {

// Whether an X server is there to talk to (DISPLAY), and whether Qt runs on it too.
inline bool hasXServer()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY");
}
inline bool qtOnX()
{
    return hasXServer() && QGuiApplication::platformName() == QLatin1String("xcb");
}

// ASCII that differs along its length, so that a piece out of place shows.
inline QByteArray patterned(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype index = 0; index < size; ++index)
        bytes[index] = char('a' + (index / 7 + index) % 26);
    return bytes;
}

// A real X client that takes a selection and serves it from a thread of its own, as another
// program on the desktop does. A text longer than a chunk goes in increments (INCR), and like many
// owners it never gives up on a transfer on its own and answers nobody else until the requestor
// has taken every chunk; only a failing write (the requestor's window gone) ends one early.
class XSelectionOwner {
public:
    enum class Mode {
        serve,
        // Takes the selection and never answers a request.
        silent,
        // Starts a transfer in increments and holds each chunk until release().
        holdsChunks,
    };

    // `selection` is "CLIPBOARD" or "PRIMARY".
    XSelectionOwner(QByteArray text, const char* selection, Mode mode = Mode::serve,
                    qsizetype chunk = 64 * 1024);
    ~XSelectionOwner();
    XSelectionOwner(const XSelectionOwner&) = delete;
    XSelectionOwner& operator=(const XSelectionOwner&) = delete;

    // Whether the selection is ours (false without an X server).
    bool owns() const { return m_owns; }
    // Transfers in increments that reached their closing empty chunk.
    int finishedTransfers() const { return m_finished; }
    // Lets a holding owner send its chunks.
    void release() { m_holding = false; }
    // Whether a transfer in increments is under way.
    bool transferring() const { return m_transferring; }

private:
    struct Request {
        xcb_window_t requestor;
        xcb_atom_t selection;
        xcb_atom_t target;
        xcb_atom_t property;
        xcb_timestamp_t time;
    };
    void run();
    xcb_atom_t atom(const char* name);
    void answer(const Request& request);
    void notify(const Request& request, xcb_atom_t property);
    void sendChunk();

    QByteArray m_text;
    Mode m_mode;
    qsizetype m_chunk;
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = 0;
    xcb_atom_t m_selection = 0;
    xcb_atom_t m_utf8 = 0;
    xcb_atom_t m_targets = 0;
    xcb_atom_t m_incr = 0;
    // The transfer in increments under way: its requestor's window and property, and how far it got.
    std::atomic<bool> m_transferring{false};
    xcb_window_t m_to = 0;
    xcb_atom_t m_toProperty = 0;
    qsizetype m_sent = 0;
    bool m_chunkDue = false;
    std::atomic<bool> m_holding{false};
    std::atomic<bool> m_owns{false};
    std::atomic<int> m_finished{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace velk::test
