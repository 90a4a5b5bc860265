/*
 * Opens a short-lived connection, lets the compositor announce its globals, and records the
 * interesting ones in a WaylandCompositor. The listener writes straight into the caller's local
 * result, so the registry is destroyed before that is returned.
 */
#include "window/wayland_compositor.h"

#include <cstdlib>
#include <cstring>

#ifdef VT_HAVE_WAYLAND
#include <wayland-client.h>
#endif

namespace vt {

namespace {

const char* setting(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' ? v : nullptr;
}

#ifdef VT_HAVE_WAYLAND
void noteGlobal(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
    auto* c = static_cast<WaylandCompositor*>(data);
    if (std::strcmp(interface, "wl_seat") == 0) c->seat = true;
    if (std::strcmp(interface, "zwp_linux_dmabuf_v1") == 0) c->dmabuf = true;
}
// Does nothing, but the listener needs an entry for removals.
void forgetGlobal(void*, wl_registry*, uint32_t) {}
constexpr wl_registry_listener kRegistryListener{noteGlobal, forgetGlobal};
#endif

}  // namespace

std::string waylandDisplayName() {
    const char* name = setting("WAYLAND_DISPLAY");
    return std::string("WAYLAND_DISPLAY=") + (name ? name : "");
}

WaylandCompositor lookAtWaylandCompositor() {
    WaylandCompositor c;
#ifdef VT_HAVE_WAYLAND
    c.looked = true;
#endif
    const char* name = setting("WAYLAND_DISPLAY");
    // A relative name is a socket in the runtime folder; without the folder
    // libwayland would only print a complaint of its own.
    if (name == nullptr || (name[0] != '/' && setting("XDG_RUNTIME_DIR") == nullptr)) return c;
#ifdef VT_HAVE_WAYLAND
    wl_display* display = wl_display_connect(nullptr);
    // Leaves looked true and reached false: a look was made and nobody answered.
    if (display == nullptr) return c;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &c);
    // The compositor announces its globals before it answers the roundtrip, so noteGlobal() has
    // seen them all when this returns. A negative result means the connection failed.
    c.reached = wl_display_roundtrip(display) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
#endif
    return c;
}

}  // namespace vt
