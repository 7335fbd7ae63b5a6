// D-Bus through libdbus-1, loaded at run time: a launcher that finds no libdbus starts
// as without it. Only the calls the accessibility bridge needs are declared, by their
// documented signatures, so the launcher builds without libdbus's development files
// (the medium's launchers are built where they are not installed).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace x11::dbus {

struct DBusConnection;
struct DBusMessage;
struct DBusWatch;
using dbus_bool_t = std::uint32_t;

// libdbus's error record: two texts, then fields of its own.
struct DBusError {
  const char* name;
  const char* message;
  unsigned flags;
  void* padding;
};

// libdbus's iterator lives on the caller's stack; its layout is the library's (72 bytes
// on 64-bit systems, 56 on 32-bit ones). This holds it with room to spare.
struct DBusMessageIter {
  alignas(void*) unsigned char storage[128];
};

// The type codes of the wire format.
enum Type : int {
  kInvalid = 0,
  kByte = 'y',
  kBoolean = 'b',
  kInt16 = 'n',
  kUint16 = 'q',
  kInt32 = 'i',
  kUint32 = 'u',
  kDouble = 'd',
  kString = 's',
  kObjectPath = 'o',
  kSignature = 'g',
  kArray = 'a',
  kVariant = 'v',
  kStruct = 'r',
  kDictEntry = 'e',
};

// The dispatch status that says messages are queued.
constexpr int kDataRemains = 0;

enum MessageType : int { kMethodCall = 1, kMethodReturn = 2, kError = 3, kSignal = 4 };

// The functions of libdbus used here, found by name in the loaded library.
struct Library {
  DBusConnection* (*connection_open_private)(const char*, DBusError*);
  void (*connection_close)(DBusConnection*);
  void (*connection_unref)(DBusConnection*);
  dbus_bool_t (*connection_get_unix_fd)(DBusConnection*, int*);
  dbus_bool_t (*connection_read_write)(DBusConnection*, int);
  DBusMessage* (*connection_pop_message)(DBusConnection*);
  dbus_bool_t (*connection_send)(DBusConnection*, DBusMessage*, std::uint32_t*);
  dbus_bool_t (*connection_has_messages_to_send)(DBusConnection*);
  int (*connection_get_dispatch_status)(DBusConnection*);
  void (*connection_set_exit_on_disconnect)(DBusConnection*, dbus_bool_t);
  dbus_bool_t (*connection_set_watch_functions)(DBusConnection*, dbus_bool_t (*)(DBusWatch*, void*),
                                                void (*)(DBusWatch*, void*),
                                                void (*)(DBusWatch*, void*), void*,
                                                void (*)(void*));
  unsigned (*watch_get_flags)(DBusWatch*);
  dbus_bool_t (*watch_get_enabled)(DBusWatch*);
  dbus_bool_t (*threads_init_default)();
  void (*error_init)(DBusError*);
  void (*error_free)(DBusError*);
  DBusMessage* (*message_new_method_call)(const char*, const char*, const char*, const char*);
  DBusMessage* (*message_new_method_return)(DBusMessage*);
  DBusMessage* (*message_new_error)(DBusMessage*, const char*, const char*);
  DBusMessage* (*message_new_signal)(const char*, const char*, const char*);
  void (*message_unref)(DBusMessage*);
  int (*message_get_type)(DBusMessage*);
  const char* (*message_get_path)(DBusMessage*);
  const char* (*message_get_interface)(DBusMessage*);
  const char* (*message_get_member)(DBusMessage*);
  const char* (*message_get_signature)(DBusMessage*);
  std::uint32_t (*message_get_reply_serial)(DBusMessage*);
  dbus_bool_t (*message_get_no_reply)(DBusMessage*);
  void (*message_set_no_reply)(DBusMessage*, dbus_bool_t);
  void (*message_iter_init_append)(DBusMessage*, DBusMessageIter*);
  dbus_bool_t (*message_iter_append_basic)(DBusMessageIter*, int, const void*);
  dbus_bool_t (*message_iter_open_container)(DBusMessageIter*, int, const char*, DBusMessageIter*);
  dbus_bool_t (*message_iter_close_container)(DBusMessageIter*, DBusMessageIter*);
  dbus_bool_t (*message_iter_init)(DBusMessage*, DBusMessageIter*);
  int (*message_iter_get_arg_type)(DBusMessageIter*);
  void (*message_iter_get_basic)(DBusMessageIter*, void*);
  dbus_bool_t (*message_iter_next)(DBusMessageIter*);
  void (*message_iter_recurse)(DBusMessageIter*, DBusMessageIter*);
};

// The library, loaded at the first call; nullptr where it or one of its functions is
// missing.
const Library* Load();

// A message held, unreferenced when dropped.
class Message {
 public:
  Message() = default;
  Message(const Library& lib, DBusMessage* m) : lib_(&lib), m_(m) {}
  Message(Message&& o) noexcept : lib_(o.lib_), m_(o.m_) { o.m_ = nullptr; }
  Message& operator=(Message&& o) noexcept;
  Message(const Message&) = delete;
  Message& operator=(const Message&) = delete;
  ~Message();
  DBusMessage* get() const { return m_; }
  explicit operator bool() const { return m_ != nullptr; }
  int type() const { return m_ ? lib_->message_get_type(m_) : 0; }
  // The texts of a call; empty where the message has none.
  std::string path() const;
  std::string interface() const;
  std::string member() const;
  // The signature of its arguments ("" for none).
  std::string signature() const;

 private:
  const Library* lib_ = nullptr;
  DBusMessage* m_ = nullptr;
};

// Appends arguments to a message, containers nested by Open and Close. Texts are made
// well-formed UTF-8 first, and an object path that is not one is written as the null
// object's: libdbus aborts the process on either.
class Writer {
 public:
  Writer(const Library& lib, DBusMessage* m);
  void Boolean(bool v);
  void Int16(std::int16_t v);
  void Int32(std::int32_t v);
  void Uint32(std::uint32_t v);
  void Double(double v);
  void String(const std::string& v);
  void Path(const std::string& v);
  // A reference to an object: its bus name and path, the struct (so).
  void Ref(const std::string& bus, const std::string& path);
  // Opens an array ('a', with its element's signature), a struct ('r'), a dictionary
  // entry ('e') or a variant ('v', with its content's signature).
  void Open(Type type, const char* signature = nullptr);
  void Close();

 private:
  void Basic(int type, const void* v);
  const Library& lib_;
  DBusMessageIter stack_[8];
  int depth_ = 0;
};

// Reads a message's arguments in order; each read moves on to the next one and says
// false when the argument there is of another type: a text is not an object path, nor
// the other way round. Variants are looked into.
class Reader {
 public:
  Reader(const Library& lib, DBusMessage* m);
  bool Int32(std::int32_t& v);
  bool Uint32(std::uint32_t& v);
  bool String(std::string& v);
  bool Path(std::string& v);
  // Steps into the struct or variant here; its members are read next.
  bool Enter();

 private:
  template <class T>
  bool Basic(int type, T& v);
  const Library& lib_;
  DBusMessageIter stack_[4];
  int depth_ = 0;
  bool ok_ = false;
};

// Whether `path` is a well-formed object path: "/", or elements of letters, digits and
// '_' each after one '/'.
bool IsObjectPath(const std::string& path);

class Connection;

// A connection being opened. libdbus connects in blocking mode, and a socket whose
// listen queue is full holds connect(2) for as long as nobody accepts (for ever, on a
// hung desktop), so the connecting is done on a thread of its own; the loop waits on
// `fd()`, which becomes readable once it is done. Given up before then, the thread
// closes what it opens, whenever that is.
class Opening {
 public:
  // Starts connecting to the local sockets `address` names (LocalSocketAddresses); none
  // or no thread: nullptr, and nothing is connected to.
  static std::unique_ptr<Opening> Start(const Library& lib, const std::string& address);
  ~Opening();
  int fd() const { return fd_; }
  // Once `fd()` is readable: the connection, or nullptr when none could be made.
  std::unique_ptr<Connection> Take();

  struct Shared;

 private:
  Opening(const Library& lib, std::shared_ptr<Shared> shared, int fd)
      : lib_(lib), shared_(std::move(shared)), fd_(fd) {}
  const Library& lib_;
  std::shared_ptr<Shared> shared_;
  int fd_;
};

// One private connection to a bus, its I/O done only when asked.
class Connection {
 public:
  ~Connection();
  int fd() const { return fd_; }
  // Whether libdbus has bytes to write: messages, or a line of the handshake. It says
  // so through its watches; messages queued before the bus has authenticated us are not
  // written yet, and a wait for the socket to take them would return at once, again and
  // again.
  bool wants_write() const;
  // Whether messages already read wait to be taken: a write reads what it finds too,
  // and what it read no longer wakes a wait on the socket.
  bool has_queued() const { return lib_.connection_get_dispatch_status(c_) == kDataRemains; }
  // Reads and writes what the socket takes without waiting; false once disconnected.
  bool Pump();
  // The next message received, if any.
  Message Pop();
  // Sends `m`; its serial, which a reply names, or 0 when it could not be queued.
  std::uint32_t Send(const Message& m);
  const Library& lib() const { return lib_; }

 private:
  friend class Opening;
  Connection(const Library& lib, DBusConnection* c, int fd) : lib_(lib), c_(c), fd_(fd) {}
  static dbus_bool_t AddWatch(DBusWatch* w, void* self);
  static void RemoveWatch(DBusWatch* w, void* self);
  const Library& lib_;
  DBusConnection* c_;
  int fd_;
  std::vector<DBusWatch*> watches_;  // what libdbus waits for on the socket, enabled or not
};

}  // namespace x11::dbus
