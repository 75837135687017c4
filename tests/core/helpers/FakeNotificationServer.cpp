// A stand-in desktop notification service on a private session bus, for the toast tests.
// Prints "ready", then one line per call: "notify <id> <app>|<summary>|<body>" (escaped) and
// "close <id>". A toast whose body contains "dismiss-me" is dismissed by "the user" after 800 ms.

#include <gio/gio.h>

#include <cstdio>
#include <cstring>

namespace
{
// The method signatures onCall is written for. GDBus checks the arguments of an incoming call
// against this interface before it calls the handler, so the format strings there can rely on
// them. A type changed here has to change in onCall as well.
const char* const introspectionXml =
    "<node><interface name='org.freedesktop.Notifications'>"
    "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='as' direction='in'/>"
    "<arg type='a{sv}' direction='in'/><arg type='i' direction='in'/><arg type='u' direction='out'/></method>"
    "<method name='CloseNotification'><arg type='u' direction='in'/></method>"
    "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
    "<method name='GetServerInformation'><arg type='s' direction='out'/><arg type='s' direction='out'/>"
    "<arg type='s' direction='out'/><arg type='s' direction='out'/></method>"
    "<signal name='NotificationClosed'><arg type='u'/><arg type='u'/></signal>"
    "</interface></node>";

// Set by main before the object is registered, so emitClosed uses it without a null check.
GDBusConnection* connection = nullptr;
// Starts at 1 because the desktop notification protocol does not allow 0 as an id.
guint32 nextId = 1;

// Broadcasts the closing, as the null destination names no single receiver. By the protocol,
// reason 2 means dismissed by the user and 3 closed by a call to CloseNotification.
void emitClosed (guint32 id, guint32 reason)
{
    g_dbus_connection_emit_signal (connection, nullptr, "/org/freedesktop/Notifications", "org.freedesktop.Notifications", "NotificationClosed", g_variant_new ("(uu)", id, reason), nullptr);
    // The signal is only queued so far; the flush blocks until it has gone out to the bus.
    g_dbus_connection_flush_sync (connection, nullptr, nullptr);
}

// The id travels inside the pointer value itself, so there is nothing to free. G_SOURCE_REMOVE
// makes the timer fire once.
gboolean dismissLater (gpointer data)
{
    emitClosed (GPOINTER_TO_UINT (data), 2);
    return G_SOURCE_REMOVE;
}

void onCall (GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation, gpointer)
{
    if (std::strcmp (method, "Notify") == 0)
    {
        const gchar *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
        guint32 replaces = 0;
        gint32 timeout = 0;
        GVariantIter* actions = nullptr;
        GVariantIter* hints = nullptr;
        // The "&s" strings point into parameters and must not be freed, while the two iterators
        // are newly allocated and are freed further down.
        g_variant_get (parameters, "(&su&s&s&sasa{sv}i)", &app, &replaces, &icon, &summary, &body, &actions, &hints, &timeout);
        const auto id = nextId++;
        // Escaping keeps one call on one output line: a line break in the text is printed as the
        // two characters \n.
        gchar* a = g_strescape (app, nullptr);
        gchar* s = g_strescape (summary, nullptr);
        gchar* b = g_strescape (body, nullptr);
        std::printf ("notify %u %s|%s|%s\n", id, a, s, b);
        // Output to a pipe is buffered in blocks, so without the flush a reading test would wait
        // for a line already printed.
        std::fflush (stdout);
        g_free (a);
        g_free (s);
        g_free (b);
        if (std::strstr (body, "dismiss-me") != nullptr)
            g_timeout_add (800, dismissLater, GUINT_TO_POINTER (id));
        g_variant_iter_free (actions);
        g_variant_iter_free (hints);
        g_dbus_method_invocation_return_value (invocation, g_variant_new ("(u)", id));
    }
    else if (std::strcmp (method, "CloseNotification") == 0)
    {
        guint32 id = 0;
        g_variant_get (parameters, "(u)", &id);
        std::printf ("close %u\n", id);
        std::fflush (stdout);
        // The caller gets its empty reply before the signal is emitted.
        g_dbus_method_invocation_return_value (invocation, nullptr);
        emitClosed (id, 3);
    }
    else if (std::strcmp (method, "GetServerInformation") == 0)
    {
        g_dbus_method_invocation_return_value (invocation, g_variant_new ("(ssss)", "fake", "tazu", "1", "1.2"));
    }
    else
    {
        // GetCapabilities ends up here, the one declared method without a branch above, and gets
        // an empty list.
        const gchar* none[] = { nullptr };
        g_dbus_method_invocation_return_value (invocation, g_variant_new ("(^as)", none));
    }
}

void onNameAcquired (GDBusConnection*, const gchar*, gpointer)
{
    std::printf ("ready\n");
    std::fflush (stdout);
}

void onNameLost (GDBusConnection*, const gchar*, gpointer loop)
{
    // Reached when the name cannot be had or is taken away; main then returns 0.
    g_main_loop_quit (static_cast<GMainLoop*> (loop));
}
} // namespace

int main()
{
    GError* error = nullptr;
    connection = g_bus_get_sync (G_BUS_TYPE_SESSION, nullptr, &error);
    if (connection == nullptr)
        return 2;

    auto* info = g_dbus_node_info_new_for_xml (introspectionXml, nullptr);
    static const GDBusInterfaceVTable vtable = { onCall, nullptr, nullptr, { nullptr } };
    // Registered before the name is requested, so a client that sees the name also finds the
    // object behind it.
    g_dbus_connection_register_object (connection, "/org/freedesktop/Notifications", info->interfaces[0], &vtable, nullptr, nullptr, nullptr);

    auto* loop = g_main_loop_new (nullptr, FALSE);
    g_bus_own_name_on_connection (connection, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE, onNameAcquired, onNameLost, loop, nullptr);
    g_main_loop_run (loop);
    return 0;
}
