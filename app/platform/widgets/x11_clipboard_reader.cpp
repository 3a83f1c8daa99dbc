#include "platform/widgets/x11_clipboard_reader.h"

#include "core/text/capped_transfer.h"
#include "platform/widgets/lib_xcb.h"

#if defined(VELK_HAS_XCB)
#include <QByteArrayView>
#include <QList>

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#endif

namespace velk {

#if defined(VELK_HAS_XCB)

namespace {

using X11Clock = std::chrono::steady_clock;

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T> using X11Reply = std::unique_ptr<T, FreeReply>;

// One read: its own connection, a small unmapped window to receive the transfer on.
class SelectionRead {
public:
    SelectionRead(const LibXcb& xcb, qsizetype byteCap, X11Clock::time_point deadline, X11Selection selection)
        : m_xcb(xcb), m_transfer(byteCap), m_deadline(deadline), m_which(selection)
    {
    }
    ~SelectionRead()
    {
        if (m_connection)
            m_xcb.xcb_disconnect(m_connection);
    }

    X11ClipboardText readText()
    {
        const Opened opened = open();
        if (opened != Opened::yes)
            return {opened == Opened::noServer ? X11ClipboardText::Outcome::unavailable
                                               : X11ClipboardText::Outcome::failed,
                    {},
                    false};
        const X11ClipboardText failed{X11ClipboardText::Outcome::failed, {}, false};
        const xcb_atom_t utf8 = atom("UTF8_STRING");
        if (!utf8)
            return failed;
        // UTF-8 first; an owner that offers only Latin-1 answers the older STRING.
        const struct {
            xcb_atom_t target;
            CappedTransfer::Encoding encoding;
        } targets[] = {{utf8, CappedTransfer::Encoding::utf8},
                       {XCB_ATOM_STRING, CappedTransfer::Encoding::latin1}};
        for (const auto& target : targets) {
            const Answer answer = convert(target.target);
            if (answer == Answer::failed)
                return failed;
            if (answer == Answer::refused)
                continue;
            X11ClipboardText result;
            result.outcome = X11ClipboardText::Outcome::text;
            result.text = m_transfer.text(target.encoding);
            result.cut = m_transfer.cut();
            return result;
        }
        return {X11ClipboardText::Outcome::none, {}, false};
    }

    X11ClipboardTargets readTargets()
    {
        const Opened opened = open();
        if (opened != Opened::yes)
            return {opened == Opened::noServer ? X11ClipboardTargets::Outcome::unavailable
                                               : X11ClipboardTargets::Outcome::failed,
                    {}};
        const X11ClipboardTargets failed{X11ClipboardTargets::Outcome::failed, {}};
        const xcb_atom_t targets = atom("TARGETS");
        if (!targets)
            return failed;
        // An owner that does not list its formats cannot be told apart from one that does not answer.
        if (convert(targets) != Answer::received)
            return failed;
        // Atoms come as 32-bit values in this machine's order; a part-word at a cut is left out.
        const QByteArray& bytes = m_transfer.bytes();
        const qsizetype count = bytes.size() / qsizetype(sizeof(xcb_atom_t));
        if (count == 0)
            return {X11ClipboardTargets::Outcome::none, {}};
        QList<xcb_get_atom_name_cookie_t> asked;
        asked.reserve(count);
        for (qsizetype index = 0; index < count; ++index) {
            xcb_atom_t value = 0;
            std::memcpy(&value, bytes.constData() + index * qsizetype(sizeof(value)), sizeof(value));
            asked.append(m_xcb.xcb_get_atom_name(m_connection, value));
        }
        X11ClipboardTargets result{X11ClipboardTargets::Outcome::listed, {}};
        for (const xcb_get_atom_name_cookie_t& cookie : std::as_const(asked)) {
            X11Reply<xcb_get_atom_name_reply_t> name(
                m_xcb.xcb_get_atom_name_reply(m_connection, cookie, nullptr));
            if (!name)
                continue;
            result.names.append(QString::fromLatin1(m_xcb.xcb_get_atom_name_name(name.get()),
                                                    m_xcb.xcb_get_atom_name_name_length(name.get())));
        }
        return result;
    }

private:
    enum class Answer { received, refused, failed };
    enum class Opened { yes, noServer, failed };

    Opened open()
    {
        int screenNumber = 0;
        m_connection = m_xcb.xcb_connect(nullptr, &screenNumber);
        if (!m_connection || m_xcb.xcb_connection_has_error(m_connection))
            return Opened::noServer;
        xcb_screen_iterator_t screens = m_xcb.xcb_setup_roots_iterator(m_xcb.xcb_get_setup(m_connection));
        for (int skip = 0; skip < screenNumber && screens.rem > 0; ++skip)
            m_xcb.xcb_screen_next(&screens);
        if (screens.rem <= 0)
            return Opened::failed;
        m_window = m_xcb.xcb_generate_id(m_connection);
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        m_xcb.xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screens.data->root, 0, 0, 1, 1,
                                0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screens.data->root_visual,
                                XCB_CW_EVENT_MASK, &events);
        m_selection = m_which == X11Selection::primary ? xcb_atom_t(XCB_ATOM_PRIMARY) : atom("CLIPBOARD");
        m_property = atom("VELK_CLIPBOARD_TEXT");
        m_incr = atom("INCR");
        return m_selection && m_property && m_incr ? Opened::yes : Opened::failed;
    }

    xcb_atom_t atom(const char* name)
    {
        X11Reply<xcb_intern_atom_reply_t> reply(m_xcb.xcb_intern_atom_reply(
            m_connection, m_xcb.xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name),
            nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // The next event, or nullptr when the deadline passed or the connection broke.
    X11Reply<xcb_generic_event_t> nextEvent()
    {
        for (;;) {
            if (xcb_generic_event_t* event = m_xcb.xcb_poll_for_event(m_connection))
                return X11Reply<xcb_generic_event_t>(event);
            if (m_xcb.xcb_connection_has_error(m_connection))
                return nullptr;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - X11Clock::now()).count();
            if (left <= 0)
                return nullptr;
            pollfd wait{m_xcb.xcb_get_file_descriptor(m_connection), POLLIN, 0};
            if (::poll(&wait, 1, int(std::min<long long>(left, 100))) < 0 && errno != EINTR)
                return nullptr;
        }
    }

    // The next event of `type` that `mine` takes as ours, or nullptr when the deadline passed or the
    // connection broke.
    template <typename Event, typename Mine> X11Reply<xcb_generic_event_t> nextOf(uint8_t type, Mine mine)
    {
        for (;;) {
            X11Reply<xcb_generic_event_t> event = nextEvent();
            if (!event ||
                ((event->response_type & 0x7F) == type && mine(*reinterpret_cast<const Event*>(event.get()))))
                return event;
        }
    }

    X11Reply<xcb_get_property_reply_t> getProperty(uint32_t words)
    {
        return X11Reply<xcb_get_property_reply_t>(
            m_xcb.xcb_get_property_reply(m_connection,
                                         m_xcb.xcb_get_property(m_connection, 1, m_window, m_property,
                                                                XCB_GET_PROPERTY_TYPE_ANY, 0, words),
                                         nullptr));
    }

    // Reads the property and deletes it, also when more was on it than was read: the owner of a
    // transfer in increments waits for that delete to go on; none when the server gave no reply.
    X11Reply<xcb_get_property_reply_t> takeProperty()
    {
        // Asks for at most what still fits, plus a word to learn whether more was there.
        const qsizetype room = m_transfer.cap() - m_transfer.size();
        const uint32_t words = uint32_t(std::min<qsizetype>(room / 4 + 1, 0x3FFFFFFF));
        X11Reply<xcb_get_property_reply_t> reply = getProperty(words);
        // The server deletes only a property read to its end.
        if (reply && reply->bytes_after > 0)
            m_xcb.xcb_delete_property(m_connection, m_window, m_property);
        return reply;
    }

    // Takes a chunk off the property without reading its bytes; whether it was the empty chunk
    // that ends the transfer (or the connection broke).
    bool skipChunk()
    {
        const X11Reply<xcb_get_property_reply_t> reply = getProperty(0);
        if (!reply || reply->bytes_after == 0)
            return true;
        m_xcb.xcb_delete_property(m_connection, m_window, m_property);
        return false;
    }

    // Ends a transfer cut short where its owner sees it: the property it waits to see deleted goes,
    // and the window with it, so that its next chunk fails instead of waiting for us for good.
    void abandonTransfer()
    {
        m_xcb.xcb_delete_property(m_connection, m_window, m_property);
        m_xcb.xcb_destroy_window(m_connection, m_window);
        m_xcb.xcb_flush(m_connection);
    }

    // A reply that left bytes on the property asked for more than the room: the transfer marks the cut.
    void appendReply(const xcb_get_property_reply_t& reply)
    {
        const int length = m_xcb.xcb_get_property_value_length(&reply);
        const auto* bytes = static_cast<const char*>(m_xcb.xcb_get_property_value(&reply));
        m_transfer.append(QByteArrayView(bytes, length < 0 ? 0 : length));
    }

    Answer convert(xcb_atom_t target)
    {
        m_xcb.xcb_convert_selection(m_connection, m_window, m_selection, target, m_property,
                                    XCB_CURRENT_TIME);
        m_xcb.xcb_flush(m_connection);
        const X11Reply<xcb_generic_event_t> event =
            nextOf<xcb_selection_notify_event_t>(XCB_SELECTION_NOTIFY, [this](const auto& notify) {
                return notify.requestor == m_window && notify.selection == m_selection;
            });
        if (!event)
            return Answer::failed;
        if (reinterpret_cast<const xcb_selection_notify_event_t*>(event.get())->property == XCB_ATOM_NONE)
            return Answer::refused;
        const X11Reply<xcb_get_property_reply_t> first = takeProperty();
        if (!first)
            return Answer::failed;
        if (first->type == m_incr)
            return receiveIncrements();
        if (first->type == XCB_ATOM_NONE)
            return Answer::refused;
        appendReply(*first);
        return Answer::received;
    }

    // A large text comes as chunks: each is put on the property, taken (which deletes it and asks for
    // the next), and a chunk of no bytes ends the transfer. Many owners never give up on a
    // transfer left half done and answer nobody else meanwhile, so past the cap the chunks are
    // still taken, unread, to the end.
    Answer receiveIncrements()
    {
        m_xcb.xcb_flush(m_connection);
        for (;;) {
            const X11Reply<xcb_generic_event_t> event =
                nextOf<xcb_property_notify_event_t>(XCB_PROPERTY_NOTIFY, [this](const auto& notify) {
                    return notify.window == m_window && notify.atom == m_property &&
                           notify.state == XCB_PROPERTY_NEW_VALUE;
                });
            if (!event) {
                abandonTransfer();
                // What fills the cap is all that was wanted; less is not the text the user copied.
                return m_transfer.cut() ? Answer::received : Answer::failed;
            }
            if (m_transfer.cut()) {
                if (skipChunk())
                    return Answer::received;
            } else {
                const X11Reply<xcb_get_property_reply_t> chunk = takeProperty();
                if (!chunk)
                    return Answer::failed;
                if (m_xcb.xcb_get_property_value_length(chunk.get()) <= 0 && chunk->bytes_after == 0)
                    return Answer::received;
                appendReply(*chunk);
            }
            m_xcb.xcb_flush(m_connection);
        }
    }

    const LibXcb& m_xcb;
    CappedTransfer m_transfer;
    X11Clock::time_point m_deadline;
    X11Selection m_which;
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = 0;
    xcb_atom_t m_selection = 0;
    xcb_atom_t m_property = 0;
    xcb_atom_t m_incr = 0;
};

// Runs `read` on a SelectionRead held to `byteCap`; what a failed read gives where there is no X
// server to ask.
template <typename Result, typename Read>
Result readSelection(qsizetype byteCap, std::chrono::milliseconds deadline, X11Selection which, Read read)
{
    const LibXcb* xcb = libXcb();
    if (!xcb || qEnvironmentVariableIsEmpty("DISPLAY"))
        return {};
    SelectionRead selection(*xcb, byteCap, X11Clock::now() + deadline, which);
    return read(selection);
}

} // namespace

X11ClipboardText readX11ClipboardText(qsizetype byteCap, std::chrono::milliseconds deadline,
                                      X11Selection selection)
{
    return readSelection<X11ClipboardText>(byteCap, deadline, selection,
                                           [](SelectionRead& read) { return read.readText(); });
}

X11ClipboardTargets readX11ClipboardTargets(std::chrono::milliseconds deadline, X11Selection selection)
{
    // Owners list a few dozen formats; more than this many is not a list worth reading.
    constexpr qsizetype targetCap = 1024 * qsizetype(sizeof(xcb_atom_t));
    return readSelection<X11ClipboardTargets>(targetCap, deadline, selection,
                                              [](SelectionRead& read) { return read.readTargets(); });
}

#else

X11ClipboardText readX11ClipboardText(qsizetype, std::chrono::milliseconds, X11Selection)
{
    return {};
}

X11ClipboardTargets readX11ClipboardTargets(std::chrono::milliseconds, X11Selection)
{
    return {};
}

#endif

} // namespace velk
