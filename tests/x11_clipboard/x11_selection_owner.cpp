/*
 * Takes an X selection over a connection of its own and answers other clients' requests for it
 * from a background thread. The constructor does the setup on the calling thread and starts the
 * thread last; from then on the event loop alone tracks requests and transfer progress, and other
 * threads see it only through atomic flags and a counter. A request is queued, then answered whole
 * or by opening an incremental transfer, which each deletion of the requestor's property moves on
 * by one chunk.
 */
#include "x11_selection_owner.h"

#include <QList>

#include <poll.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>

namespace velk::test {

namespace {

// xcb hands out replies and events as malloc'd memory that the caller must release with free, not
// delete.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

} // namespace

XSelectionOwner::XSelectionOwner(QByteArray text, const char* selection, Mode mode, qsizetype chunk)
    : m_text(std::move(text)), m_mode(mode), m_chunk(chunk), m_holding(mode == Mode::holdsChunks)
{
    // On failure the object stays without a thread and never owns the selection; the destructor
    // still disconnects the handle.
    m_connection = xcb_connect(nullptr, nullptr);
    if (!m_connection || xcb_connection_has_error(m_connection))
        return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    m_window = xcb_generate_id(m_connection);
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    m_selection = atom(selection);
    m_utf8 = atom("UTF8_STRING");
    m_targets = atom("TARGETS");
    m_incr = atom("INCR");
    xcb_set_selection_owner(m_connection, m_window, m_selection, XCB_CURRENT_TIME);
    // Taking a selection has no reply, so the server is asked who owns it. Waiting for that answer
    // also means the request has been processed before the constructor returns.
    Reply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        m_connection, xcb_get_selection_owner(m_connection, m_selection), nullptr));
    m_owns = owner && owner->owner == m_window;
    m_thread = std::thread([this] { run(); });
}

XSelectionOwner::~XSelectionOwner()
{
    // The thread must be joined before the disconnect, since it uses the connection until it
    // leaves its loop.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_connection)
        xcb_disconnect(m_connection);
}

xcb_atom_t XSelectionOwner::atom(const char* name)
{
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

void XSelectionOwner::run()
{
    // Requests that came while a transfer was under way wait for it, as with an owner that serves
    // one requestor at a time.
    std::deque<Request> waiting;
    while (!m_stop) {
        // While chunks are held the due flag stays set, so the chunk goes out on a later pass once
        // release() is called.
        if (m_chunkDue && !m_holding) {
            m_chunkDue = false;
            sendChunk();
            continue;
        }
        if (!m_transferring && !waiting.empty()) {
            const Request next = waiting.front();
            waiting.pop_front();
            answer(next);
            continue;
        }
        Reply<xcb_generic_event_t> event(xcb_poll_for_event(m_connection));
        if (!event) {
            // A null event means either an empty queue or a broken connection; only the latter
            // ends the thread.
            if (xcb_connection_has_error(m_connection))
                return;
            // The 20 ms limit lets the loop notice m_stop and release(), neither of which wakes
            // the poll.
            pollfd wait{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            ::poll(&wait, 1, 20);
            continue;
        }
        // The mask drops the top bit, which marks events sent by another client; type 0 is an
        // error report.
        switch (event->response_type & 0x7F) {
        case 0:
            // A write to the requestor failed: its window is gone, and the transfer with it.
            m_transferring = false;
            m_chunkDue = false;
            break;
        case XCB_SELECTION_REQUEST: {
            const auto* request = reinterpret_cast<const xcb_selection_request_event_t*>(event.get());
            if (m_mode == Mode::silent)
                break;
            // The fields are copied because the event is freed at the end of this pass.
            waiting.push_back(
                {request->requestor, request->selection, request->target, request->property, request->time});
            break;
        }
        case XCB_SELECTION_CLEAR:
            m_owns = false;
            break;
        case XCB_PROPERTY_NOTIFY: {
            const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
            // Our own writes to the property raise this event too, so only a deletion counts as a
            // call for more.
            if (m_transferring && change->window == m_to && change->atom == m_toProperty &&
                change->state == XCB_PROPERTY_DELETE)
                m_chunkDue = true;
            break;
        }
        default:
            break;
        }
    }
}

void XSelectionOwner::answer(const Request& request)
{
    // Older requestors may name no property; by convention the target atom then serves as its
    // name.
    const xcb_atom_t property = request.property ? request.property : request.target;
    if (request.target == m_targets) {
        const xcb_atom_t offered[] = {m_targets, m_utf8};
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM,
                            32, 2, offered);
        notify(request, property);
        return;
    }
    if (request.target != m_utf8) {
        // A notify without a property tells the requestor that the conversion was refused.
        notify(request, XCB_ATOM_NONE);
        return;
    }
    if (m_text.size() <= m_chunk) {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, property, m_utf8, 8,
                            uint32_t(m_text.size()), m_text.constData());
        notify(request, property);
        return;
    }
    // The requestor's deletes of the property ask for each next chunk.
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // This must precede the notify: the requestor may delete the property at once, and a missed
    // deletion would stall the transfer.
    xcb_change_window_attributes(m_connection, request.requestor, XCB_CW_EVENT_MASK, &events);
    const uint32_t size = uint32_t(m_text.size());
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, property, m_incr, 32, 1,
                        &size);
    m_transferring = true;
    m_to = request.requestor;
    m_toProperty = property;
    m_sent = 0;
    notify(request, property);
}

void XSelectionOwner::notify(const Request& request, xcb_atom_t property)
{
    xcb_selection_notify_event_t event{};
    event.response_type = XCB_SELECTION_NOTIFY;
    event.time = request.time;
    event.requestor = request.requestor;
    event.selection = request.selection;
    event.target = request.target;
    event.property = property;
    xcb_send_event(m_connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(m_connection);
}

void XSelectionOwner::sendChunk()
{
    if (!m_transferring)
        return;
    // With 1048576 bytes and 65536-byte chunks, sixteen full chunks go out and the seventeenth
    // call finds 0 left.
    const qsizetype size = std::min(m_chunk, m_text.size() - m_sent);
    if (size == 0) {
        // The closing empty chunk: the transfer is done once it is written.
        m_transferring = false;
        ++m_finished;
    }
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_to, m_toProperty, m_utf8, 8, uint32_t(size),
                        m_text.constData() + m_sent);
    m_sent += size;
    xcb_flush(m_connection);
}

} // namespace velk::test
