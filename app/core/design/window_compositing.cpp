/*
 * Decides whether translucent windows can be drawn as such: a set override wins, then on the xcb
 * platform the X server is asked, and elsewhere the answer is true. The X query runs again on each
 * call and blocks until the server replies; nothing but the override is kept between calls.
 */
#include "core/design/window_compositing.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QtGui/qtgui-config.h>

#if defined(Q_OS_LINUX) && QT_CONFIG(xcb)
#include "platform/widgets/lib_xcb.h"

#include <QtGui/qguiapplication_platform.h>

#include <cstdlib>
#endif

namespace velk {

namespace {

std::optional<bool>& compositedOverride()
{
    // Empty means that no override is set and the platform decides.
    static std::optional<bool> value;
    return value;
}

#if defined(Q_OS_LINUX) && QT_CONFIG(xcb)

// The screen number of the display name ("host:display.screen"); 0 when it names none.
int x11ScreenNumber()
{
    const QByteArray name = qgetenv("DISPLAY");
    const qsizetype colon = name.lastIndexOf(':');
    // The search starts at the colon so that dots in a host name are skipped: "my.host:0" gives 0
    // and "my.host:0.1" gives 1.
    const qsizetype dot = name.indexOf('.', colon < 0 ? 0 : colon);
    if (dot < 0)
        return 0;
    bool ok = false;
    const int screen = name.mid(dot + 1).toInt(&ok);
    return ok && screen >= 0 ? screen : 0;
}

// A compositing manager owns the selection _NET_WM_CM_S<screen> for as long as it runs.
std::optional<bool> x11Composited()
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    const LibXcb* xcb = connection ? libXcb() : nullptr;
    if (!xcb)
        return std::nullopt;
    const QByteArray selection = "_NET_WM_CM_S" + QByteArray::number(x11ScreenNumber());
    // The 0 lets the server create a missing atom, so a selection nobody has owned yet still has a
    // name to ask about. Both replies are heap blocks that the caller must free.
    xcb_intern_atom_reply_t* atom = xcb->xcb_intern_atom_reply(
        connection, xcb->xcb_intern_atom(connection, 0, uint16_t(selection.size()), selection.constData()),
        nullptr);
    if (!atom)
        return std::nullopt;
    const xcb_atom_t name = atom->atom;
    std::free(atom);
    xcb_get_selection_owner_reply_t* owner = xcb->xcb_get_selection_owner_reply(
        connection, xcb->xcb_get_selection_owner(connection, name), nullptr);
    if (!owner)
        return std::nullopt;
    const bool owned = owner->owner != XCB_NONE;
    std::free(owner);
    return owned;
}

#endif

} // namespace

bool translucentWindowsComposited()
{
    if (compositedOverride())
        return *compositedOverride();
#if defined(Q_OS_LINUX) && QT_CONFIG(xcb)
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        // An X server that cannot be asked is taken as the plainer one.
        return x11Composited().value_or(false);
    }
#endif
    return true;
}

void setTranslucentWindowsCompositedOverride(std::optional<bool> composited)
{
    compositedOverride() = composited;
}

} // namespace velk
