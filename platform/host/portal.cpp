// The desktop's own file chooser through the XDG desktop portal on the
// session bus (org.freedesktop.portal.FileChooser.OpenFile), with libdbus.
#include <dbus/dbus.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/host/chooser.h"

namespace platform {

namespace {

// Asks the desktop for a file over D-Bus and turns the answer into a local path. AskPortal opens
// its own bus connection, subscribes to the signal of a request path it works out beforehand,
// sends OpenFile with options built by the Add helpers, and polls until the signal comes, the bus
// is lost or an hour has passed. The method's reply only confirms the request; the chosen file
// arrives in the later Response signal, is picked out by FirstUri and decoded by PathFromFileUri.
constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";

// Appends one entry to an open {sv} array: a string key and a variant holding a string. libdbus
// containers nest strictly, so they are closed in the reverse of the order in which they were
// opened.
void AddString(DBusMessageIter* dict, const char* key, const char* value) {
  DBusMessageIter entry, variant;
  dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
  dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
  dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "s", &variant);
  dbus_message_iter_append_basic(&variant, DBUS_TYPE_STRING, &value);
  dbus_message_iter_close_container(&entry, &variant);
  dbus_message_iter_close_container(dict, &entry);
}

void AddBool(DBusMessageIter* dict, const char* key, bool on) {
  DBusMessageIter entry, variant;
  // A D-Bus boolean is 32 bits wide and libdbus reads it through the pointer, so a C++ bool has to
  // be widened first.
  dbus_bool_t v = on;
  dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
  dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
  dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "b", &variant);
  dbus_message_iter_append_basic(&variant, DBUS_TYPE_BOOLEAN, &v);
  dbus_message_iter_close_container(&entry, &variant);
  dbus_message_iter_close_container(dict, &entry);
}

// filters: a(sa(us)), each pattern a glob (0); current_filter: the first.
void AddFilters(DBusMessageIter* dict, const std::vector<FileFilter>& filters) {
  // Writes one (sa(us)) structure. Both options below use it, so current_filter matches its entry
  // in the list exactly.
  auto appendFilter = [](DBusMessageIter* into, const FileFilter& f) {
    DBusMessageIter filter, patterns, pattern;
    dbus_message_iter_open_container(into, DBUS_TYPE_STRUCT, nullptr, &filter);
    const char* name = f.name.c_str();
    dbus_message_iter_append_basic(&filter, DBUS_TYPE_STRING, &name);
    dbus_message_iter_open_container(&filter, DBUS_TYPE_ARRAY, "(us)", &patterns);
    for (const std::string& p : f.patterns) {
      dbus_uint32_t glob = 0;
      const char* text = p.c_str();
      dbus_message_iter_open_container(&patterns, DBUS_TYPE_STRUCT, nullptr, &pattern);
      dbus_message_iter_append_basic(&pattern, DBUS_TYPE_UINT32, &glob);
      dbus_message_iter_append_basic(&pattern, DBUS_TYPE_STRING, &text);
      dbus_message_iter_close_container(&patterns, &pattern);
    }
    dbus_message_iter_close_container(&filter, &patterns);
    dbus_message_iter_close_container(into, &filter);
  };
  DBusMessageIter entry, variant, list;
  const char* key = "filters";
  dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
  dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
  dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "a(sa(us))", &variant);
  dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "(sa(us))", &list);
  for (const FileFilter& f : filters) appendFilter(&list, f);
  dbus_message_iter_close_container(&variant, &list);
  dbus_message_iter_close_container(&entry, &variant);
  dbus_message_iter_close_container(dict, &entry);

  key = "current_filter";
  dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
  dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
  dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "(sa(us))", &variant);
  // front() needs at least one filter; AskPortal calls this only with a list that is not empty.
  appendFilter(&variant, filters.front());
  dbus_message_iter_close_container(&entry, &variant);
  dbus_message_iter_close_container(dict, &entry);
}

// The first of the "uris" in a Response's results, or empty.
std::string FirstUri(DBusMessageIter* results) {
  // Types are tested before each read, since recurse and get_basic do not report a mismatch
  // themselves.
  if (dbus_message_iter_get_arg_type(results) != DBUS_TYPE_ARRAY) return {};
  DBusMessageIter dict;
  dbus_message_iter_recurse(results, &dict);
  while (dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY) {
    DBusMessageIter entry, variant, uris;
    dbus_message_iter_recurse(&dict, &entry);
    const char* key = nullptr;
    if (dbus_message_iter_get_arg_type(&entry) == DBUS_TYPE_STRING) dbus_message_iter_get_basic(&entry, &key);
    if (key && std::string(key) == "uris" && dbus_message_iter_next(&entry) &&
        dbus_message_iter_get_arg_type(&entry) == DBUS_TYPE_VARIANT) {
      dbus_message_iter_recurse(&entry, &variant);
      if (dbus_message_iter_get_arg_type(&variant) == DBUS_TYPE_ARRAY) {
        dbus_message_iter_recurse(&variant, &uris);
        if (dbus_message_iter_get_arg_type(&uris) == DBUS_TYPE_STRING) {
          const char* uri = nullptr;
          dbus_message_iter_get_basic(&uris, &uri);
          // The text belongs to the message, so it is copied into the result before the caller
          // releases the message.
          return uri ? uri : "";
        }
      }
    }
    dbus_message_iter_next(&dict);
  }
  return {};
}

// Prefers the address variable, then a socket named bus in the runtime folder:
// XDG_RUNTIME_DIR=/run/user/1000 gives unix:path=/run/user/1000/bus if that is a socket. Empty
// means there is no bus to ask.
std::string BusAddress(const std::map<std::string, std::string>& env) {
  if (auto it = env.find("DBUS_SESSION_BUS_ADDRESS"); it != env.end() && !it->second.empty()) return it->second;
  if (auto it = env.find("XDG_RUNTIME_DIR"); it != env.end() && !it->second.empty()) {
    std::string socket = it->second + "/bus";
    struct stat st;
    if (stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return "unix:path=" + socket;
  }
  return {};
}

}  // namespace

// Gives an absolute path, or empty for another scheme or when no slash follows the authority.
// After an authority of localhost the slash is found at index 16, and everything before it is
// dropped; a%20b becomes "a b".
std::string PathFromFileUri(const std::string& uri) {
  if (uri.compare(0, 7, "file://") != 0) return {};
  size_t start = uri.find('/', 7);  // past an authority such as "localhost"
  if (start == std::string::npos) return {};
  std::string out;
  for (size_t i = start; i < uri.size(); ++i) {
    char c = uri[i];
    // Both hex digits must lie inside the string; an incomplete or stray % is kept as it stands.
    if (c == '%' && i + 2 < uri.size() && isxdigit(static_cast<unsigned char>(uri[i + 1])) &&
        isxdigit(static_cast<unsigned char>(uri[i + 2]))) {
      char h[3] = {uri[i + 1], uri[i + 2], 0};
      char decoded = static_cast<char>(std::strtol(h, nullptr, 16));
      // A zero byte would cut the path short in C calls, so the whole URI is refused.
      if (decoded == '\0') return {};
      out += decoded;
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

ChooserResult AskPortal(const std::string& prompt, const std::map<std::string, std::string>& env,
                        const std::vector<FileFilter>& filters) {
  ChooserResult r;
  std::string address = BusAddress(env);
  if (address.empty()) return r;
  DBusError error;
  dbus_error_init(&error);
  // A private connection is not shared with other libdbus users in the process, so done() has to
  // close it before dropping the last reference.
  DBusConnection* bus = dbus_connection_open_private(address.c_str(), &error);
  if (!bus) {
    dbus_error_free(&error);
    return r;
  }
  // Keeps a lost bus from ending the whole process; the wait loop notices it instead.
  dbus_connection_set_exit_on_disconnect(bus, false);
  auto done = [&] {
    dbus_error_free(&error);
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
    return r;
  };
  // A connection opened by address has no unique name until it registers, and the request path
  // needs that name.
  if (!dbus_bus_register(bus, &error)) return done();

  // The request's object path is known before the call, so the answer
  // cannot arrive before we listen for it.
  std::string sender = dbus_bus_get_unique_name(bus);
  std::string id;
  // Drops the leading colon and replaces the dots: :1.42 becomes 1_42, so with pid 4711 the path
  // ends in /request/1_42/ors4711.
  for (char c : sender.substr(1)) id += c == '.' ? '_' : c;
  std::string token = "ors" + std::to_string(getpid());
  std::string request = std::string(kPortalPath) + "/request/" + id + "/" + token;
  std::string rule =
      "type='signal',interface='org.freedesktop.portal.Request',member='Response',path='" + request + "'";
  // Given an error to fill, this call waits for the bus's answer, so the match is active before
  // OpenFile goes out.
  dbus_bus_add_match(bus, rule.c_str(), &error);
  if (dbus_error_is_set(&error)) return done();

  DBusMessage* call =
      dbus_message_new_method_call(kPortal, kPortalPath, "org.freedesktop.portal.FileChooser", "OpenFile");
  if (!call) return done();
  DBusMessageIter args, dict;
  const char* parent = "";
  const char* title = prompt.c_str();
  dbus_message_iter_init_append(call, &args);
  dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &parent);
  dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &title);
  dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict);
  // The portal builds the request path from this token, so it must be the one used in request
  // above.
  AddString(&dict, "handle_token", token.c_str());
  AddBool(&dict, "modal", true);
  if (!filters.empty()) AddFilters(&dict, filters);
  dbus_message_iter_close_container(&args, &dict);
  // Waits at most five seconds, which is enough because the reply does not wait for the user's
  // choice.
  DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, call, 5000, &error);
  dbus_message_unref(call);
  if (!reply) return done();  // no portal on this bus
  dbus_message_unref(reply);
  // Set only once the portal has answered; from here on an empty path no longer means that the
  // portal was missing.
  r.tool = "portal";

  // The user takes as long as they like; a lost bus ends the wait.
  auto until = std::chrono::steady_clock::now() + std::chrono::hours(1);
  while (std::chrono::steady_clock::now() < until) {
    // Returns at least every 250 ms so that the deadline is checked; false means the connection is
    // gone.
    if (!dbus_connection_read_write(bus, 250)) break;
    // One read can bring in several messages, so the queue is emptied before waiting again.
    while (DBusMessage* m = dbus_connection_pop_message(bus)) {
      bool ours = dbus_message_is_signal(m, "org.freedesktop.portal.Request", "Response") &&
                  dbus_message_has_path(m, request.c_str());
      if (ours) {
        DBusMessageIter it;
        // Starts non-zero, so a signal without a readable code counts as no choice.
        dbus_uint32_t response = 2;
        if (dbus_message_iter_init(m, &it) && dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_UINT32) {
          dbus_message_iter_get_basic(&it, &response);
          if (response == 0 && dbus_message_iter_next(&it)) r.path = PathFromFileUri(FirstUri(&it));
        }
        dbus_message_unref(m);
        return done();
      }
      dbus_message_unref(m);
    }
  }
  return done();
}

}  // namespace platform
