#pragma once

#include <QtGlobal>
#include <QtGui/qtgui-config.h>

#if defined(Q_OS_LINUX) && QT_CONFIG(xcb)
#define VELK_HAS_XCB 1

#include "core/system/on_demand_library.h"

#include <xcb/xcb.h>

namespace velk {

// The X connection's library is already loaded by Qt's platform plugin; the application does not
// link it so that it starts the same on platforms without it.
// clang-format off
#define VELK_LIB_XCB_FUNCTIONS(X)                                                                            \
    X(xcb_intern_atom) X(xcb_intern_atom_reply) X(xcb_get_selection_owner) X(xcb_get_selection_owner_reply)   \
    X(xcb_connect) X(xcb_disconnect) X(xcb_connection_has_error) X(xcb_get_file_descriptor) X(xcb_flush)     \
    X(xcb_get_setup) X(xcb_setup_roots_iterator) X(xcb_screen_next) X(xcb_generate_id) X(xcb_create_window)  \
    X(xcb_convert_selection) X(xcb_poll_for_event) X(xcb_get_property) X(xcb_get_property_reply)             \
    X(xcb_get_property_value) X(xcb_get_property_value_length) X(xcb_get_atom_name)                      \
    X(xcb_get_atom_name_reply) X(xcb_get_atom_name_name) X(xcb_get_atom_name_name_length)                  \
    X(xcb_delete_property) X(xcb_destroy_window)
// clang-format on
struct LibXcb {
    VELK_LIB_XCB_FUNCTIONS(VELK_ON_DEMAND_MEMBER)
};
// nullptr when libxcb cannot be loaded.
const LibXcb* libXcb();

} // namespace velk

#endif
