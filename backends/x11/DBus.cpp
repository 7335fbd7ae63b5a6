/*
 * Loads libdbus-1 by dlopen, once, and wraps the calls used. Message owns one message reference.
 * Writer and Reader walk a fixed stack of iterators for nested containers. Opening connects on a
 * detached thread and signals the loop through a pipe; Take must follow readability of fd(). The
 * Connection it returns is the watch callbacks' data, so libdbus reaches its watch vector until
 * the destructor unhooks them.
 */
#include "DBus.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include "BusAddress.h"
#include "Text.h"

namespace x11::dbus {
namespace {

template <class F>
bool Find(void* handle, const char* name, F& f) {
  // dlsym's result is cast to the pointer type F; a missing symbol gives false and fails the whole
  // load.
  f = reinterpret_cast<F>(dlsym(handle, name));
  return f != nullptr;
}

bool LoadInto(Library& l) {
  // The library of every distribution with a desktop, by its run-time name; never
  // unloaded once found.
  void* h = dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_LOCAL);
  if (!h) return false;
  // The chain stops at the first missing name and leaves later pointers unset; Load then returns
  // nullptr, so none of them is used.
  const bool all =
      Find(h, "dbus_connection_open_private", l.connection_open_private) &&
      Find(h, "dbus_connection_close", l.connection_close) &&
      Find(h, "dbus_connection_unref", l.connection_unref) &&
      Find(h, "dbus_connection_get_unix_fd", l.connection_get_unix_fd) &&
      Find(h, "dbus_connection_read_write", l.connection_read_write) &&
      Find(h, "dbus_connection_pop_message", l.connection_pop_message) &&
      Find(h, "dbus_connection_send", l.connection_send) &&
      Find(h, "dbus_connection_has_messages_to_send", l.connection_has_messages_to_send) &&
      Find(h, "dbus_connection_get_dispatch_status", l.connection_get_dispatch_status) &&
      Find(h, "dbus_connection_set_exit_on_disconnect", l.connection_set_exit_on_disconnect) &&
      Find(h, "dbus_connection_set_watch_functions", l.connection_set_watch_functions) &&
      Find(h, "dbus_watch_get_flags", l.watch_get_flags) &&
      Find(h, "dbus_watch_get_enabled", l.watch_get_enabled) &&
      Find(h, "dbus_threads_init_default", l.threads_init_default) &&
      Find(h, "dbus_error_init", l.error_init) && Find(h, "dbus_error_free", l.error_free) &&
      Find(h, "dbus_message_new_method_call", l.message_new_method_call) &&
      Find(h, "dbus_message_new_method_return", l.message_new_method_return) &&
      Find(h, "dbus_message_new_error", l.message_new_error) &&
      Find(h, "dbus_message_new_signal", l.message_new_signal) &&
      Find(h, "dbus_message_unref", l.message_unref) &&
      Find(h, "dbus_message_get_type", l.message_get_type) &&
      Find(h, "dbus_message_get_path", l.message_get_path) &&
      Find(h, "dbus_message_get_interface", l.message_get_interface) &&
      Find(h, "dbus_message_get_member", l.message_get_member) &&
      Find(h, "dbus_message_get_signature", l.message_get_signature) &&
      Find(h, "dbus_message_get_reply_serial", l.message_get_reply_serial) &&
      Find(h, "dbus_message_get_no_reply", l.message_get_no_reply) &&
      Find(h, "dbus_message_set_no_reply", l.message_set_no_reply) &&
      Find(h, "dbus_message_iter_init_append", l.message_iter_init_append) &&
      Find(h, "dbus_message_iter_append_basic", l.message_iter_append_basic) &&
      Find(h, "dbus_message_iter_open_container", l.message_iter_open_container) &&
      Find(h, "dbus_message_iter_close_container", l.message_iter_close_container) &&
      Find(h, "dbus_message_iter_init", l.message_iter_init) &&
      Find(h, "dbus_message_iter_get_arg_type", l.message_iter_get_arg_type) &&
      Find(h, "dbus_message_iter_get_basic", l.message_iter_get_basic) &&
      Find(h, "dbus_message_iter_next", l.message_iter_next) &&
      Find(h, "dbus_message_iter_recurse", l.message_iter_recurse);
  // Connections are opened on a thread of their own (see Opening); libdbus before 1.7
  // locks nothing until told to.
  return all && l.threads_init_default() != 0;
}

std::string Text(const char* s) {
  return s ? s : "";
}

}  // namespace

const Library* Load() {
  // Both statics are initialized once, thread-safely by the language, so dlopen runs at most once
  // per process and a failed load is not retried.
  static Library library{};
  static const bool loaded = LoadInto(library);
  return loaded ? &library : nullptr;
}

Message& Message::operator=(Message&& o) noexcept {
  // Without the self-move guard the message would be unreferenced and then kept. The moved-from
  // object holds nothing, so its destructor does nothing.
  if (this != &o) {
    if (m_) lib_->message_unref(m_);
    lib_ = o.lib_;
    m_ = o.m_;
    o.m_ = nullptr;
  }
  return *this;
}

Message::~Message() {
  if (m_) lib_->message_unref(m_);
}

std::string Message::path() const {
  // A null message, or a null text from libdbus, becomes "", so callers compare strings without
  // checking.
  return m_ ? Text(lib_->message_get_path(m_)) : "";
}

std::string Message::interface() const {
  return m_ ? Text(lib_->message_get_interface(m_)) : "";
}

std::string Message::member() const {
  return m_ ? Text(lib_->message_get_member(m_)) : "";
}

std::string Message::signature() const {
  return m_ ? Text(lib_->message_get_signature(m_)) : "";
}

bool IsObjectPath(const std::string& path) {
  if (path == "/") return true;
  // Besides "/" alone, a path needs a leading '/', no trailing '/' and no empty element. "/a/b_1"
  // passes; "/a//b" fails at the second '/', since before is '/'.
  if (path.empty() || path.front() != '/' || path.back() == '/') return false;
  char before = '\0';
  for (const char c : path) {
    const bool element =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!element && (c != '/' || before == '/')) return false;
    before = c;
  }
  return true;
}

Writer::Writer(const Library& lib, DBusMessage* m) : lib_(lib) {
  lib_.message_iter_init_append(m, &stack_[0]);
}

void Writer::Basic(int type, const void* v) {
  // Appends into the innermost open container, stack_[depth_].
  lib_.message_iter_append_basic(&stack_[depth_], type, v);
}

void Writer::Boolean(bool v) {
  // dbus_bool_t is 32 bits wide, so the bool is widened to 0 or 1 before its address is passed.
  const dbus_bool_t b = v ? 1 : 0;
  Basic(kBoolean, &b);
}

void Writer::Int16(std::int16_t v) {
  Basic(kInt16, &v);
}

void Writer::Int32(std::int32_t v) {
  Basic(kInt32, &v);
}

void Writer::Uint32(std::uint32_t v) {
  Basic(kUint32, &v);
}

void Writer::Double(double v) {
  Basic(kDouble, &v);
}

void Writer::String(const std::string& v) {
  // Well-formed UTF-8 with no NUL: a bad byte becomes U+FFFD, a NUL ends the text.
  std::string text = vcl::EncodeUtf8(vcl::DecodeUtf8(v));
  // strlen stops at the first NUL byte the round-trip kept, so the size matches what libdbus will
  // read from s.
  text.resize(std::strlen(text.c_str()));
  const char* s = text.c_str();
  // libdbus takes the address of the char pointer for strings; text, a local, outlives the call.
  Basic(kString, &s);
}

void Writer::Path(const std::string& v) {
  const char* s = IsObjectPath(v) ? v.c_str() : "/org/a11y/atspi/null";
  Basic(kObjectPath, &s);
}

void Writer::Ref(const std::string& bus, const std::string& path) {
  Open(kStruct);
  String(bus);
  Path(path);
  Close();
}

void Writer::Open(Type type, const char* signature) {
  // stack_ holds 8 iterators, so at most 7 containers nest; an Open past that appends nothing and
  // leaves depth_ unchanged.
  if (depth_ + 1 >= int(sizeof stack_ / sizeof stack_[0])) return;
  lib_.message_iter_open_container(&stack_[depth_], type, signature, &stack_[depth_ + 1]);
  ++depth_;
}

void Writer::Close() {
  // At depth 0 nothing is open, so Close does nothing.
  if (depth_ == 0) return;
  lib_.message_iter_close_container(&stack_[depth_ - 1], &stack_[depth_]);
  --depth_;
}

Reader::Reader(const Library& lib, DBusMessage* m) : lib_(lib) {
  // libdbus reports false for a message with no arguments; then every read fails.
  ok_ = lib_.message_iter_init(m, &stack_[0]) != 0;
}

template <class T>
bool Reader::Basic(int type, T& v) {
  if (!ok_) return false;
  // Each variant level takes one stack slot through Enter; past the 4-iterator stack the read
  // fails.
  while (lib_.message_iter_get_arg_type(&stack_[depth_]) == kVariant) {
    if (!Enter()) return false;
  }
  // On a mismatch the position at this depth is not advanced, though variants entered above stay
  // entered.
  if (lib_.message_iter_get_arg_type(&stack_[depth_]) != type) return false;
  lib_.message_iter_get_basic(&stack_[depth_], &v);
  lib_.message_iter_next(&stack_[depth_]);
  return true;
}

bool Reader::Int32(std::int32_t& v) {
  return Basic(kInt32, v);
}

bool Reader::Uint32(std::uint32_t& v) {
  return Basic(kUint32, v);
}

bool Reader::String(std::string& v) {
  const char* s = nullptr;
  // s points into the message's own storage; Text copies it into v before the message can be
  // dropped.
  if (!Basic(kString, s)) return false;
  v = Text(s);
  return true;
}

bool Reader::Path(std::string& v) {
  const char* s = nullptr;
  if (!Basic(kObjectPath, s)) return false;
  v = Text(s);
  return true;
}

bool Reader::Enter() {
  // With ok_ false the type reads as kInvalid, so Enter fails without touching the iterator.
  const int type = ok_ ? lib_.message_iter_get_arg_type(&stack_[depth_]) : kInvalid;
  // Four iterators allow at most three levels below the top.
  if ((type != kStruct && type != kVariant) || depth_ + 1 >= int(sizeof stack_ / sizeof stack_[0]))
    return false;
  lib_.message_iter_recurse(&stack_[depth_], &stack_[depth_ + 1]);
  ++depth_;
  return true;
}

// What the connecting thread and the loop share: the connection once made, and
// whether the loop still wants it.
struct Opening::Shared {
  std::mutex lock;
  DBusConnection* made = nullptr;
  // Set by ~Opening under the lock; the thread then closes the connection itself instead of
  // publishing it.
  bool abandoned = false;
  int done_fd = -1;  // the thread's end of the pipe; written once, when it is done
};

std::unique_ptr<Opening> Opening::Start(const Library& lib, const std::string& address) {
  // Only local sockets reach libdbus. An address with none starts no thread and opens no pipe.
  const std::string local = LocalSocketAddresses(address);
  if (local.empty()) return nullptr;
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return nullptr;
  // The state is shared, not owned, so a thread still connecting after its Opening is gone keeps
  // it alive until it ends.
  auto shared = std::make_shared<Shared>();
  shared->done_fd = pipe_fds[1];
  try {
    // lib is captured by reference, so the Library must outlive the thread.
    std::thread([&lib, shared, local] {
      DBusError error;
      lib.error_init(&error);
      DBusConnection* c = lib.connection_open_private(local.c_str(), &error);
      // The error's text is dropped; a failure shows only as a null c.
      lib.error_free(&error);
      // The lock orders the publish against ~Opening. Either abandoned is seen here and the
      // connection closed, or made is set before the destructor looks and closes it there.
      std::lock_guard<std::mutex> hold(shared->lock);
      if (shared->abandoned) {
        if (c) {
          lib.connection_close(c);
          lib.connection_unref(c);
        }
      } else {
        shared->made = c;
        const char done = 1;
        // One byte, retried on interruption, so that the loop's poll on fd() wakes.
        while (write(shared->done_fd, &done, 1) < 0 && errno == EINTR) {
        }
      }
      // Closed on both paths; the read end then also sees end of file, even where the write
      // failed.
      close(shared->done_fd);
    }).detach();
  } catch (const std::exception&) {  // no thread to be had: no bus
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    return nullptr;
  }
  // Opening keeps the read end; the write end belongs to the thread from here on.
  return std::unique_ptr<Opening>(new Opening(lib, std::move(shared), pipe_fds[0]));
}

Opening::~Opening() {
  {
    std::lock_guard<std::mutex> hold(shared_->lock);
    // From here on the thread, whenever it finishes, closes its own connection instead of
    // publishing it.
    shared_->abandoned = true;
    if (shared_->made) {
      lib_.connection_close(shared_->made);
      lib_.connection_unref(shared_->made);
      shared_->made = nullptr;
    }
  }
  // Only the read end is closed here; the thread closes the write end.
  close(fd_);
}

std::unique_ptr<Connection> Opening::Take() {
  DBusConnection* c = nullptr;
  {
    std::lock_guard<std::mutex> hold(shared_->lock);
    // Taken out under the lock, so the destructor no longer sees it and a second Take returns
    // nullptr.
    std::swap(c, shared_->made);
  }
  if (!c) return nullptr;
  // Otherwise libdbus ends the process when the bus disconnects.
  lib_.connection_set_exit_on_disconnect(c, 0);
  int fd = -1;
  // Without a descriptor there is nothing for the loop to poll, so the connection is closed and
  // dropped.
  if (!lib_.connection_get_unix_fd(c, &fd) || fd < 0) {
    lib_.connection_close(c);
    lib_.connection_unref(c);
    return nullptr;
  }
  // Made before the watch functions are set, so that its address can be their data; libdbus may
  // call AddWatch within that very call.
  std::unique_ptr<Connection> connection(new Connection(lib_, c, fd));
  // Enabled and disabled by libdbus itself as the socket's state changes; toggling
  // needs nothing done here, since each wait reads them afresh.
  lib_.connection_set_watch_functions(
      c, &Connection::AddWatch, &Connection::RemoveWatch, [](DBusWatch*, void*) {},
      connection.get(), nullptr);
  return connection;
}

Connection::~Connection() {
  // Unhooking the callbacks first keeps libdbus from calling RemoveWatch on a Connection being
  // destroyed while it closes.
  lib_.connection_set_watch_functions(c_, nullptr, nullptr, nullptr, nullptr, nullptr);
  lib_.connection_close(c_);
  lib_.connection_unref(c_);
}

bool Connection::Pump() {
  // A timeout of 0 reads and writes only what is ready, without blocking.
  return lib_.connection_read_write(c_, 0) != 0;
}

dbus_bool_t Connection::AddWatch(DBusWatch* w, void* self) {
  static_cast<Connection*>(self)->watches_.push_back(w);
  // Returning 1 accepts the watch; it is kept whether enabled or not.
  return 1;
}

void Connection::RemoveWatch(DBusWatch* w, void* self) {
  auto& watches = static_cast<Connection*>(self)->watches_;
  // Erase-remove drops every copy of w.
  watches.erase(std::remove(watches.begin(), watches.end(), w), watches.end());
}

bool Connection::wants_write() const {
  constexpr unsigned kWritable = 2;  // DBUS_WATCH_WRITABLE
  // One enabled watch with the writable bit is enough; disabled watches are ignored.
  return std::any_of(watches_.begin(), watches_.end(), [&](DBusWatch* w) {
    return lib_.watch_get_enabled(w) && (lib_.watch_get_flags(w) & kWritable);
  });
}

Message Connection::Pop() {
  // When nothing is queued the pop gives null, and the Message tests false.
  return Message(lib_, lib_.connection_pop_message(c_));
}

std::uint32_t Connection::Send(const Message& m) {
  std::uint32_t serial = 0;
  // An empty message and a failed queue both give 0, a value D-Bus never uses as a serial.
  if (!m || !lib_.connection_send(c_, m.get(), &serial)) return 0;
  return serial;
}

}  // namespace x11::dbus
