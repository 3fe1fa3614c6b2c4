// The portal path of the file chooser against a stand-in portal on a
// private session bus: the request is answered on the path we listen to,
// the chosen URI becomes a path, a cancel is no choice.
#include <dbus/dbus.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/host/chooser.h"

namespace {

// A private bus: dbus-daemon with the session configuration.
struct Bus {
  // It stays -1 when pipe() or fork() fails. The destructor tests for a value above 0, because
  // kill() with -1 would signal every process the user may signal.
  pid_t pid = -1;
  // Empty when no daemon could be started; the test skips itself on that.
  std::string address;
  Bus() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid = fork();
    // In the child, stdout becomes the pipe's write end, which is where --print-address=1 makes
    // the daemon write its address.
    if (pid == 0) {
      dup2(fds[1], 1);
      close(fds[0]);
      execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=1", static_cast<char*>(nullptr));
      // Reached only when exec fails. _exit ends the child without running the exit handlers and
      // flushing the stdio buffers it copied from the test process.
      _exit(127);
    }
    // The parent must drop its own write end. Otherwise a child that dies without printing would
    // never cause an end of file, and the read below would wait for good.
    close(fds[1]);
    char buf[512];
    ssize_t n = read(fds[0], buf, sizeof buf - 1);
    close(fds[0]);
    if (n > 0) {
      address.assign(buf, static_cast<size_t>(n));
      while (!address.empty() && address.back() == '\n') address.pop_back();
    }
  }
  ~Bus() {
    if (pid > 0) {
      // The daemon runs with --nofork, so pid is the daemon itself. Waiting for it after the
      // signal leaves no zombie behind.
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

// Answers one OpenFile with response code and uri.
void FakePortal(const std::string& address, dbus_uint32_t response, const std::string& uri, std::atomic<bool>& ready,
                std::string& titleSeen) {
  DBusError e;
  dbus_error_init(&e);
  // A private connection is not shared with one the chooser may open in the same process, so
  // closing it here cannot cut the chooser off.
  DBusConnection* c = dbus_connection_open_private(address.c_str(), &e);
  // Opening by address does not say hello to the bus. Registering does, and gives the connection
  // the unique name it needs before it can own another name.
  if (!c || !dbus_bus_register(c, &e)) return;
  dbus_bus_request_name(c, "org.freedesktop.portal.Desktop", DBUS_NAME_FLAG_DO_NOT_QUEUE, &e);
  // Set after the name request, so that the test thread does not ask before the portal's name has
  // an owner.
  ready = true;
  // At most 200 waits of up to 50 ms, about 10 seconds: the thread ends, and can be joined, even
  // if no OpenFile comes.
  for (int tries = 0; tries < 200; ++tries) {
    dbus_connection_read_write(c, 50);
    DBusMessage* m = dbus_connection_pop_message(c);
    if (!m) continue;
    // Other traffic, such as the bus's own NameAcquired signal, is dropped without an answer.
    if (!dbus_message_is_method_call(m, "org.freedesktop.portal.FileChooser", "OpenFile")) {
      dbus_message_unref(m);
      continue;
    }
    DBusMessageIter it, dict;
    const char* parent = nullptr;
    const char* title = nullptr;
    std::string token;
    // The arguments come in the order parent window, title, options. Strings read through an
    // iterator belong to the message and end with its unref, so what is needed later is copied
    // into std::string.
    dbus_message_iter_init(m, &it);
    dbus_message_iter_get_basic(&it, &parent);
    dbus_message_iter_next(&it);
    dbus_message_iter_get_basic(&it, &title);
    titleSeen = title;
    dbus_message_iter_next(&it);
    dbus_message_iter_recurse(&it, &dict);
    while (dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY) {
      DBusMessageIter entry, variant;
      const char* key = nullptr;
      dbus_message_iter_recurse(&dict, &entry);
      dbus_message_iter_get_basic(&entry, &key);
      dbus_message_iter_next(&entry);
      dbus_message_iter_recurse(&entry, &variant);
      if (std::string(key) == "handle_token") {
        const char* v = nullptr;
        dbus_message_iter_get_basic(&variant, &v);
        token = v;
      }
      if (std::string(key) == "filters") {
        // a(sa(us)): each filter's name, then its patterns.
        DBusMessageIter list, filter, patterns, pattern;
        dbus_message_iter_recurse(&variant, &list);
        for (; dbus_message_iter_get_arg_type(&list) == DBUS_TYPE_STRUCT; dbus_message_iter_next(&list)) {
          dbus_message_iter_recurse(&list, &filter);
          const char* name = nullptr;
          dbus_message_iter_get_basic(&filter, &name);
          // The filters are appended to the title, one line each, so that the test can check all
          // that was asked with plain searches in one string.
          titleSeen += std::string("\nfilter ") + name + ":";
          dbus_message_iter_next(&filter);
          dbus_message_iter_recurse(&filter, &patterns);
          for (; dbus_message_iter_get_arg_type(&patterns) == DBUS_TYPE_STRUCT; dbus_message_iter_next(&patterns)) {
            dbus_message_iter_recurse(&patterns, &pattern);
            dbus_uint32_t kind = 9;
            const char* glob = nullptr;
            dbus_message_iter_get_basic(&pattern, &kind);
            dbus_message_iter_next(&pattern);
            dbus_message_iter_get_basic(&pattern, &glob);
            titleSeen += " " + std::to_string(kind) + ":" + glob;
          }
        }
      }
      dbus_message_iter_next(&dict);
    }
    std::string id;
    // The request path is built from the caller's unique name without its colon and with dots as
    // underscores: ":1.5" gives "1_5". With the token it chose, the caller can work out the same
    // path and listen before it calls.
    for (char ch : std::string(dbus_message_get_sender(m)).substr(1)) id += ch == '.' ? '_' : ch;
    std::string path = "/org/freedesktop/portal/desktop/request/" + id + "/" + token;
    DBusMessage* reply = dbus_message_new_method_return(m);
    const char* p = path.c_str();
    dbus_message_append_args(reply, DBUS_TYPE_OBJECT_PATH, &p, DBUS_TYPE_INVALID);
    dbus_connection_send(c, reply, nullptr);
    dbus_message_unref(reply);
    dbus_message_unref(m);

    // Sent after the method reply on the same connection, so the caller receives the two in that
    // order.
    DBusMessage* sig = dbus_message_new_signal(path.c_str(), "org.freedesktop.portal.Request", "Response");
    DBusMessageIter a, results, entry, variant, uris;
    dbus_message_iter_init_append(sig, &a);
    // 0 stands for a choice and 1 for a cancel. On the cancel the results still hold a uris list,
    // with one empty string in it.
    dbus_message_iter_append_basic(&a, DBUS_TYPE_UINT32, &response);
    dbus_message_iter_open_container(&a, DBUS_TYPE_ARRAY, "{sv}", &results);
    dbus_message_iter_open_container(&results, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    const char* key = "uris";
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "as", &variant);
    dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "s", &uris);
    const char* u = uri.c_str();
    dbus_message_iter_append_basic(&uris, DBUS_TYPE_STRING, &u);
    // Containers are closed in the reverse order of their opening; the message is not valid to
    // send before the outermost is closed.
    dbus_message_iter_close_container(&variant, &uris);
    dbus_message_iter_close_container(&entry, &variant);
    dbus_message_iter_close_container(&results, &entry);
    dbus_message_iter_close_container(&a, &results);
    dbus_connection_send(c, sig, nullptr);
    // Sending only queues. The flush writes the reply and the signal out before the connection is
    // closed below.
    dbus_connection_flush(c);
    dbus_message_unref(sig);
    break;
  }
  dbus_connection_close(c);
  dbus_connection_unref(c);
}

TEST(Portal, TheChosenFileComesBackAndACancelIsNoChoice) {
  Bus bus;
  if (bus.address.empty()) GTEST_SKIP() << "no dbus-daemon to run a private bus";
  // PATH leads nowhere, so no chooser program can be found through it and the portal is what
  // remains.
  std::map<std::string, std::string> env{{"DBUS_SESSION_BUS_ADDRESS", bus.address}, {"PATH", "/nonexistent"}};

  // A bus without a portal: nothing asked.
  EXPECT_EQ(platform::AskPortal("Veltmoor", env).tool, "");

  struct Case {
    dbus_uint32_t response;
    const char* uri;
    const char* path;
  };
  for (const Case& c :
       {Case{0, "file:///media/cd/Issue%2012/ARTICLES.VMX", "/media/cd/Issue 12/ARTICLES.VMX"}, Case{1, "", ""}}) {
    SCOPED_TRACE(c.uri);
    std::atomic<bool> ready{false};
    std::string title;
    std::thread portal(FakePortal, bus.address, c.response, std::string(c.uri), std::ref(ready), std::ref(title));
    for (int i = 0; i < 200 && !ready; ++i) usleep(10000);
    auto r = platform::AskForDataLocation("veltmoor", "Veltmoor", env);
    // The thread writes title without a lock, so title may be read only after the join.
    portal.join();
    EXPECT_EQ(r.tool, "portal");
    EXPECT_EQ(r.path, c.path);
    EXPECT_NE(title.find("Veltmoor: choose the magazine issue"), std::string::npos) << title;
    // The portal offers the same types as the other choosers, as globs.
    EXPECT_NE(title.find("\nfilter Magazine issue: 0:*.[vV][mM][xX] 0:*.[zZ][iI][pP]"), std::string::npos) << title;
    EXPECT_NE(title.find(" 0:*.[iI][sS][oO]"), std::string::npos) << title;
    EXPECT_NE(title.find("\nfilter All files: 0:*"), std::string::npos) << title;
  }

  // An empty host and localhost both mean this machine. Another scheme gives no path, nor does an
  // encoded NUL, which would cut the path short in C calls.
  for (auto [uri, path] : {std::pair{"file:///a/b%20c", "/a/b c"}, std::pair{"file://localhost/x", "/x"},
                           std::pair{"http://x/y", ""}, std::pair{"file:///a%00b", ""}})
    EXPECT_EQ(platform::PathFromFileUri(uri), path) << uri;
}

}  // namespace
