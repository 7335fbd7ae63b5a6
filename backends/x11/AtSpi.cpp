/*
 * Publishes the shown frames and their parts to AT-SPI screen readers over D-Bus. Start opens
 * either the accessibility bus at a given address or the session bus, which is asked for that
 * bus's address; each opening finishes asynchronously and is noticed by Handle. On the bus, the
 * reply to Hello gives the unique name, and Embed registers the root with the registry. After
 * that, Key forwards keys and clients are answered. Each incoming call is mapped from its path to
 * a Node, checked against kMethods and passed to one handler per interface. DoAction only queues a
 * click, which RunAction performs later from the message loop.
 */
#include "AtSpi.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace x11 {
namespace {

using dbus::Writer;

// The root path names the application object; kNullPath is sent wherever no object exists: an
// index out of range, a point over no part, or the parent of an application not yet embedded.
constexpr const char* kRootPath = "/org/a11y/atspi/accessible/root";
constexpr const char* kNullPath = "/org/a11y/atspi/null";
// Object paths are this prefix plus "f<id>" for a frame or "f<id>_<index>" for a part; Node::Path
// builds them and Find parses them, so the two must change together.
constexpr const char* kObjectPrefix = "/org/a11y/atspi/accessible/";
constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
constexpr const char* kApplication = "org.a11y.atspi.Application";
constexpr const char* kComponent = "org.a11y.atspi.Component";
constexpr const char* kAction = "org.a11y.atspi.Action";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";

constexpr const char* kInvalidArgs = "org.freedesktop.DBus.Error.InvalidArgs";
constexpr const char* kUnknownMethod = "org.freedesktop.DBus.Error.UnknownMethod";
constexpr const char* kUnknownObject = "org.freedesktop.DBus.Error.UnknownObject";
constexpr const char* kUnknownInterface = "org.freedesktop.DBus.Error.UnknownInterface";
constexpr const char* kUnknownProperty = "org.freedesktop.DBus.Error.UnknownProperty";
constexpr const char* kReadOnly = "org.freedesktop.DBus.Error.PropertyReadOnly";

// The methods answered, by interface, with the signature of their arguments: a call
// whose arguments differ is refused before its handler sees it.
struct Method {
  const char* interface;
  const char* member;
  const char* signature;
};
// Answer scans the whole table and compares the call's signature to these strings exactly, so ""
// means the method takes no arguments. Properties methods are accepted on every object; Properties
// then checks the interface named in the arguments.
constexpr Method kMethods[] = {
    {kProperties, "Get", "ss"},
    {kProperties, "GetAll", "s"},
    {kProperties, "Set", "ssv"},
    {kAccessible, "GetChildAtIndex", "i"},
    {kAccessible, "GetChildren", ""},
    {kAccessible, "GetIndexInParent", ""},
    {kAccessible, "GetRelationSet", ""},
    {kAccessible, "GetRole", ""},
    {kAccessible, "GetRoleName", ""},
    {kAccessible, "GetLocalizedRoleName", ""},
    {kAccessible, "GetState", ""},
    {kAccessible, "GetAttributes", ""},
    {kAccessible, "GetApplication", ""},
    {kAccessible, "GetInterfaces", ""},
    {kApplication, "GetLocale", "u"},
    {kComponent, "Contains", "iiu"},
    {kComponent, "GetAccessibleAtPoint", "iiu"},
    {kComponent, "GetExtents", "u"},
    {kComponent, "GetPosition", "u"},
    {kComponent, "GetSize", ""},
    {kComponent, "GetLayer", ""},
    {kComponent, "GetMDIZOrder", ""},
    {kComponent, "GrabFocus", ""},
    {kComponent, "GetAlpha", ""},
    {kAction, "GetActions", ""},
    {kAction, "GetName", "i"},
    {kAction, "GetLocalizedName", "i"},
    {kAction, "GetDescription", "i"},
    {kAction, "GetKeyBinding", "i"},
    {kAction, "DoAction", "i"},
};

// Each interface's properties, in the order GetAll gives them.
struct InterfaceProperties {
  const char* interface;
  std::vector<const char*> names;
};
// Built once, at the first call. Every name listed here must be answered by Property, because
// GetAll writes each name as a key and relies on Property for its value. Component lists none, so
// GetAll on it returns an empty array.
const std::vector<InterfaceProperties>& PropertyNames() {
  static const std::vector<InterfaceProperties> names = {
      {kAccessible,
       {"Name", "Description", "Parent", "ChildCount", "Locale", "AccessibleId", "HelpText"}},
      {kApplication, {"ToolkitName", "Version", "AtspiVersion", "Id"}},
      {kComponent, {}},
      {kAction, {"NActions"}}};
  return names;
}

// AT-SPI's numbers for roles, states and component layers.
enum Role : std::uint32_t {
  kRoleFrame = 23,
  kRolePushButton = 43,
  kRoleApplication = 75,
  kRoleLink = 88
};
// These are bit positions in GetState's two 32-bit words. All are below 32, so only the first word
// is ever set.
enum State : std::uint32_t {
  kStateActive = 1,
  kStateEnabled = 8,
  kStateFocusable = 11,
  kStateSensitive = 24,
  kStateShowing = 25,
  kStateVisible = 30
};
enum Layer : std::uint32_t { kLayerWidget = 3, kLayerWindow = 7 };
// Coordinates asked for: on the screen, in the window, in the parent.
enum Coords : std::uint32_t { kScreen = 0, kWindow = 1, kParent = 2 };

}  // namespace

// One object of the tree: the application, a frame, or a part of a frame.
struct AtSpi::Node {
  // The kind decides which fields count. The application uses only frame.title, which Find fills
  // in. A frame uses frame and in_parent. A part uses frame, index and in_parent.
  enum Kind { kApp, kFrame, kItem } kind = kApp;
  AccessibleFrame frame;
  std::size_t index = 0;      // the part's, in its frame
  std::size_t in_parent = 0;  // the frame's, among the shown ones

  // For example, frame id 7 gives ".../accessible/f7", and its part 2 gives ".../accessible/f7_2".
  std::string Path() const {
    if (kind == kApp) return kRootPath;
    std::string p = kObjectPrefix;
    p += 'f';
    p += std::to_string(frame.id);
    if (kind == kItem) {
      p += '_';
      p += std::to_string(index);
    }
    return p;
  }
  // Valid only for kItem, with index below frame.items.size().
  const seam::AccessibleItem& item() const { return frame.items[index]; }
  std::uint32_t role() const {
    if (kind == kApp) return kRoleApplication;
    if (kind == kFrame) return kRoleFrame;
    // Every role other than a link is reported as a push button.
    return item().role == seam::AccessibleItem::Role::kLink ? kRoleLink : kRolePushButton;
  }
  std::string RoleName() const {
    if (kind == kApp) return "application";
    if (kind == kFrame) return "frame";
    return item().role == seam::AccessibleItem::Role::kLink ? "link" : "push button";
  }
  std::string Name() const {
    if (kind == kItem) return item().name;
    return frame.title;
  }
  // The place on the screen; the application has none.
  seam::TRect Screen() const {
    // Frame bounds are on the screen, part bounds relative to the frame. A part at (10,20) sized
    // 30x40 in a frame at (100,50) lies at (110,70), still 30x40.
    if (kind == kFrame) return frame.bounds;
    if (kind == kApp) return {};
    const seam::TRect& b = item().bounds;
    return {frame.bounds.Left + b.Left, frame.bounds.Top + b.Top, b.Width, b.Height};
  }
  // Where the origin of the coordinates asked for lies on the screen: the window's is
  // the frame's top left, the parent's the frame's for a part and the screen's for a
  // frame (the application has no place).
  seam::TPoint Origin(std::uint32_t coords) const {
    // Only screen coordinates, and parent coordinates of a frame, start at the screen's origin;
    // every other case starts at the frame's top left.
    if (coords == kScreen || (coords == kParent && kind == kFrame)) return {0, 0};
    return {frame.bounds.Left, frame.bounds.Top};
  }
  // The place in the coordinates asked for.
  seam::TRect In(std::uint32_t coords) const {
    // Continuing the example, the part's window coordinates are (110,70) minus (100,50), which is
    // (10,20). A frame asked in window coordinates is at (0,0).
    seam::TRect r = Screen();
    r.Left -= Origin(coords).X;
    r.Top -= Origin(coords).Y;
    return r;
  }
  // A point given in the coordinates asked for, on the screen.
  seam::TPoint OnScreen(std::int32_t x, std::int32_t y, std::uint32_t coords) const {
    // The inverse of In: it adds the same origin that In subtracts.
    return {x + Origin(coords).X, y + Origin(coords).Y};
  }
  // Answer refuses calls on any interface missing from this list, except Properties, and
  // GetInterfaces reports the same list.
  std::vector<const char*> Interfaces() const {
    if (kind == kApp) return {kAccessible, kApplication};
    if (kind == kFrame) return {kAccessible, kComponent};
    return {kAccessible, kComponent, kAction};
  }
  bool Has(const std::string& interface) const {
    const auto list = Interfaces();
    return std::any_of(list.begin(), list.end(), [&](const char* i) { return interface == i; });
  }
  // The application's children are the shown frames and a frame's children are its parts; parts
  // have no children.
  std::size_t ChildCount(const std::vector<AccessibleFrame>& shown) const {
    if (kind == kApp) return shown.size();
    return kind == kFrame ? frame.items.size() : 0;
  }
  // Call only with i below ChildCount. A frame made from the application takes i as in_parent. A
  // part keeps its frame's in_parent so that Parent can rebuild the frame's path.
  Node Child(std::size_t i, const std::vector<AccessibleFrame>& shown) const {
    return kind == kApp ? Node{kFrame, shown[i], 0, i} : Node{kItem, frame, i, in_parent};
  }
};

// One call being answered: the object called, the call's arguments, and the reply
// written; a handler that refuses the call sets `error` instead.
struct AtSpi::Exchange {
  // The references point into Answer's locals, so an Exchange lives only while Answer runs.
  const Node& n;
  const std::vector<AccessibleFrame>& shown;
  const std::string member;
  dbus::Reader args;
  dbus::Writer out;
  const char* error = nullptr;
  std::string error_text;
  // Once error is set, Answer sends an error in place of the reply, and anything already written
  // to out is dropped.
  void Fail(const char* name, std::string text) {
    error = name;
    error_text = std::move(text);
  }
  // The coordinate type read last, which must be one AT-SPI defines.
  bool Coords(std::uint32_t& coords) {
    if (args.Uint32(coords) && coords <= kParent) return true;
    Fail(kInvalidArgs, "no such coordinate type");
    return false;
  }
};

// Returns null when neither an address nor a session is given, when libdbus cannot be loaded, or
// when the chosen opening cannot start.
std::unique_ptr<AtSpi> AtSpi::Start(AccessibleFrames& frames, const std::string& address,
                                    const std::string& session) {
  if (address.empty() && session.empty()) return nullptr;
  const dbus::Library* lib = dbus::Load();
  if (!lib) return nullptr;
  std::unique_ptr<AtSpi> a(new AtSpi(*lib, frames));
  // Where an address is given, it is the accessibility bus's, refused or not; else the
  // session bus knows where that bus is (and starts it if need be).
  if (!address.empty())
    a->bus_opening_ = dbus::Opening::Start(*lib, address);
  else
    a->session_opening_ = dbus::Opening::Start(*lib, session);
  if (!a->bus_opening_ && !a->session_opening_) return nullptr;
  return a;
}

dbus::Message AtSpi::Call(const char* destination, const char* path, const char* interface,
                          const char* member) {
  return dbus::Message(lib_, lib_.message_new_method_call(destination, path, interface, member));
}

// Each pending opening is polled with a zero timeout; a readable descriptor means it has finished.
// The session is checked before the bus.
void AtSpi::Opened() {
  const auto done = [](const std::unique_ptr<dbus::Opening>& o) {
    if (!o) return false;
    pollfd p{o->fd(), POLLIN, 0};
    return poll(&p, 1, 0) > 0;
  };
  if (done(session_opening_)) SessionOpened();
  if (done(bus_opening_)) BusOpened();
}

// Take may yield no connection, and then nothing is sent. Hello comes first on the bus, and the
// GetAddress serial is kept so that FromSession can recognise its reply.
void AtSpi::SessionOpened() {
  session_ = session_opening_->Take();
  session_opening_.reset();
  if (!session_) return;
  session_->Send(
      Call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello"));
  address_serial_ =
      session_->Send(Call("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"));
}

// The serial is kept so that FromBus can match the reply carrying the unique name.
void AtSpi::BusOpened() {
  bus_ = bus_opening_->Take();
  bus_opening_.reset();
  if (!bus_) return;
  hello_serial_ = bus_->Send(
      Call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello"));
}

// POLLOUT is asked for only while a connection has unsent data, so poll does not wake on a socket
// that is always writable.
void AtSpi::Descriptors(std::vector<pollfd>& fds) const {
  for (const auto* o : {session_opening_.get(), bus_opening_.get()})
    if (o) fds.push_back({o->fd(), POLLIN, 0});
  for (const auto* c : {session_.get(), bus_.get()})
    if (c) fds.push_back({c->fd(), short(POLLIN | (c->wants_write() ? POLLOUT : 0)), 0});
}

// True while a click waits or a message is queued, so the loop should not block in poll.
bool AtSpi::Pending() const {
  return !actions_.empty() || (session_ && session_->has_queued()) || (bus_ && bus_->has_queued());
}

// Opened runs first, so a connection finished in this round is pumped at once. Messages are popped
// even from a connection that Pump reports closed, and only then is it dropped.
void AtSpi::Handle() {
  Opened();
  if (session_) {
    const bool open = session_->Pump();
    // The condition is checked on every pass because FromSession resets session_ after its reply.
    while (session_) {
      dbus::Message m = session_->Pop();
      if (!m) break;
      FromSession(m);
    }
    if (!open) session_.reset();
  }
  if (bus_) {
    const bool open = bus_->Pump();
    for (;;) {
      dbus::Message m = bus_->Pop();
      if (!m) break;
      FromBus(m);
    }
    if (!open) {
      bus_.reset();
      // Without registration, Key sends nothing until Embed succeeds again.
      registered_ = false;
    } else {
      // Sends the replies FromBus has just queued.
      bus_->Pump();  // the answers go out now, as far as the socket takes them
    }
  }
}

// Only the reply to GetAddress counts. An error, or a reply that is not a single string, drops the
// session and opens no bus.
void AtSpi::FromSession(dbus::Message& m) {
  if (m.type() != dbus::kMethodReturn && m.type() != dbus::kError) return;
  if (lib_.message_get_reply_serial(m.get()) != address_serial_) return;
  std::string address;
  const bool found = m.type() == dbus::kMethodReturn && m.signature() == "s" &&
                     dbus::Reader(lib_, m.get()).String(address);
  session_.reset();  // asked once; the launcher needs the session bus for nothing else
  // The new opening is noticed by Opened in a later Handle.
  if (found) bus_opening_ = dbus::Opening::Start(lib_, address);  // waited on like the rest
}

void AtSpi::FromBus(dbus::Message& m) {
  switch (m.type()) {
    case dbus::kMethodCall:
      Answer(m);
      return;
    case dbus::kMethodReturn: {
      const std::uint32_t serial = lib_.message_get_reply_serial(m.get());
      dbus::Reader r(lib_, m.get());
      // The unique name goes into every object reference this object writes.
      if (serial == hello_serial_ && m.signature() == "s" && r.String(name_)) {
        // Registered with the registry, the application is found by every client.
        dbus::Message embed =
            Call("org.a11y.atspi.Registry", kRootPath, "org.a11y.atspi.Socket", "Embed");
        Writer w(lib_, embed.get());
        w.Ref(name_, kRootPath);
        embed_serial_ = bus_->Send(embed);
      } else if (serial == embed_serial_ && m.signature() == "(so)" && r.Enter() &&
                 r.String(desktop_.first) && r.Path(desktop_.second)) {
        // From now on desktop_ is the application's Parent, and Key forwards keys.
        registered_ = true;
        Activated();
      }
      return;
    }
    default:  // errors and signals: nothing waits on them
      return;
  }
}

// The frames shown when the launcher registers are the active ones: a screen reader
// takes that as the window it is in.
void AtSpi::Activated() {
  for (const AccessibleFrame& f : frames_.Shown()) {
    Node n{Node::kFrame, f};
    dbus::Message s(
        lib_, lib_.message_new_signal(n.Path().c_str(), "org.a11y.atspi.Event.Window", "Activate"));
    Writer w(lib_, s.get());
    w.String("");
    w.Int32(0);
    w.Int32(0);
    w.Open(dbus::kVariant, "s");
    w.String("");
    w.Close();
    w.Open(dbus::kArray, "{sv}");
    w.Close();
    bus_->Send(s);
  }
}

// Keys go to the device event controller only while registered. Type 0 is a press and 1 a release,
// and keycode and modifiers are cut to 16 bits.
void AtSpi::Key(const KeyEvent& key) {
  if (!bus_ || !registered_) return;
  dbus::Message m =
      Call("org.a11y.atspi.Registry", "/org/a11y/atspi/registry/deviceeventcontroller",
           "org.a11y.atspi.DeviceEventController", "NotifyListenersSync");
  lib_.message_set_no_reply(m.get(), 1);  // whether a listener took it changes nothing here
  Writer w(lib_, m.get());
  w.Open(dbus::kStruct);
  w.Uint32(key.press ? 0 : 1);
  w.Int32(std::int32_t(key.keysym));
  w.Int16(std::int16_t(key.keycode));
  w.Int16(std::int16_t(key.modifiers));
  w.Int32(std::int32_t(key.time));
  w.String(key.text);
  w.Boolean(key.is_text);
  w.Close();
  bus_->Send(m);
  // Pumped at once, so the key does not wait for the next Handle.
  bus_->Pump();
}

// Runs at most one queued click per call, oldest first; the return value tells the caller whether
// to call again.
bool AtSpi::RunAction() {
  if (actions_.empty()) return false;
  const auto [id, index] = actions_.front();
  actions_.pop_front();
  frames_.Invoke(id, index);
  return true;
}

// The object a path names: the application, a shown frame ("f" and the window's
// number), or a part of one ("_" and its index), each by exactly the path it is given,
// so no other spelling of a number reaches it.
std::optional<AtSpi::Node> AtSpi::Find(const std::string& path,
                                       const std::vector<AccessibleFrame>& shown) {
  if (path == kRootPath) {
    Node app;
    // With no frame shown, the application's name is empty.
    if (!shown.empty()) app.frame.title = shown.front().title;  // the application's name
    return app;
  }
  const std::string prefix = kObjectPrefix + std::string("f");
  if (path.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  const std::string rest = path.substr(prefix.size());
  // The id is the text before the first '_', or all of the rest when there is none.
  const std::string id = rest.substr(0, rest.find('_'));
  for (std::size_t i = 0; i < shown.size(); ++i) {
    // Ids are compared with their canonical decimal text, so "f07" or "f7_02" match nothing.
    // "f7_2" gives frame 7, part 2, while "f7_" and "f7_2_3" give no part.
    if (std::to_string(shown[i].id) != id) continue;
    Node frame{Node::kFrame, shown[i], 0, i};
    if (id.size() == rest.size()) return frame;
    const std::string index = rest.substr(id.size() + 1);
    for (std::size_t c = 0; c < shown[i].items.size(); ++c)
      if (std::to_string(c) == index) return frame.Child(c, shown);
    // Only the first frame with a matching id is tried, so an unknown part index fails without
    // looking further.
    return std::nullopt;
  }
  return std::nullopt;
}

// The order of checks decides the error. The cache's GetItems and Peer's Ping are answered on any
// path. After them come the object, the interface, the method and the signature.
void AtSpi::Answer(dbus::Message& call) {
  const std::string path = call.path(), interface = call.interface(), member = call.member();
  // A call that wants no reply is still carried out, so a click is still queued and Id is still
  // set; only the reply is withheld.
  const bool wants_reply = !lib_.message_get_no_reply(call.get());
  dbus::Message reply(lib_, lib_.message_new_method_return(call.get()));
  // When the reply cannot be made, the call is neither answered nor carried out.
  if (!reply) return;
  // Copied once, so every lookup in this call sees the same frames.
  const std::vector<AccessibleFrame> shown = frames_.Shown();
  const std::optional<Node> node = Find(path, shown);
  // An unknown path gets a default node only so that Exchange can hold a reference; such calls
  // fail before any handler except GetItems and Ping.
  const Node called = node ? *node : Node{};
  Exchange e{called,  shown, member, dbus::Reader(lib_, call.get()), Writer(lib_, reply.get()),
             nullptr, {}};

  const Method* method = nullptr;
  for (const Method& m : kMethods)
    if (interface == m.interface && member == m.member) method = &m;
  if (path == "/org/a11y/atspi/cache" && member == "GetItems") {
    // An empty array in the cache's item signature.
    e.out.Open(dbus::kArray, "((so)(so)(so)iiassusau)");  // nothing cached: clients ask
    e.out.Close();
  } else if (interface == "org.freedesktop.DBus.Peer" && member == "Ping") {
  } else if (!node) {
    e.Fail(kUnknownObject, "no such object: " + path);
  } else if (interface != kProperties && !node->Has(interface)) {
    e.Fail(kUnknownInterface, "no interface " + interface + " on " + path);
  } else if (!method) {
    e.Fail(kUnknownMethod, "no method " + interface + "." + member);
  } else if (call.signature() != method->signature) {
    e.Fail(kInvalidArgs,
           member + " takes (" + method->signature + "), not (" + call.signature() + ")");
  } else if (interface == kProperties) {
    Properties(e);
  } else if (interface == kAccessible) {
    OnAccessible(e);
  } else if (interface == kApplication) {
    OnApplication(e);
  } else if (interface == kComponent) {
    OnComponent(e);
  } else {
    OnAction(e);
  }
  if (!wants_reply) return;
  if (e.error)
    reply = dbus::Message(lib_, lib_.message_new_error(call.get(), e.error, e.error_text.c_str()));
  bus_->Send(reply);
}

// Writes one variant and returns true, or writes nothing and returns false; Get turns false into
// UnknownProperty.
bool AtSpi::Property(Exchange& e, const std::string& interface, const std::string& name) {
  const Node& n = e.n;
  Writer& w = e.out;
  const auto text = [&](const std::string& v) {
    w.Open(dbus::kVariant, "s");
    w.String(v);
    w.Close();
    return true;
  };
  const auto number = [&](std::int32_t v) {
    w.Open(dbus::kVariant, "i");
    w.Int32(v);
    w.Close();
    return true;
  };
  if (interface == kAccessible) {
    if (name == "Name") return text(n.Name());
    // A part's description is its value; the application and frames have none.
    if (name == "Description") return text(n.kind == Node::kItem ? n.item().value : "");
    if (name == "Locale") return text("C");
    if (name == "AccessibleId" || name == "HelpText") return text("");
    if (name == "ChildCount") return number(std::int32_t(n.ChildCount(e.shown)));
    if (name == "Parent") {
      w.Open(dbus::kVariant, "(so)");
      // The application's parent is the desktop once embedded, otherwise the null path. A frame's
      // parent is the root. A part's parent is its frame, rebuilt from in_parent.
      if (n.kind == Node::kApp && registered_)
        w.Ref(desktop_.first, desktop_.second);
      else if (n.kind == Node::kApp)
        w.Ref(name_, kNullPath);
      else if (n.kind == Node::kFrame)
        w.Ref(name_, kRootPath);
      else
        w.Ref(name_, Node{Node::kFrame, n.frame, 0, n.in_parent}.Path());
      w.Close();
      return true;
    }
  } else if (interface == kApplication) {
    if (name == "ToolkitName") return text("X11");
    if (name == "Version") return text("1.0");
    if (name == "AtspiVersion") return text("2.1");
    // id_ is the number the registry wrote through Set.
    if (name == "Id") return number(id_);
  } else if (interface == kAction) {
    if (name == "NActions") return number(1);
  }
  return false;
}

void AtSpi::Properties(Exchange& e) {
  std::string interface, name;
  e.args.String(interface);
  // The signature, checked in Answer, guarantees the strings are present. An interface the object
  // lacks fails all three methods.
  if (!e.n.Has(interface)) return e.Fail(kUnknownInterface, "no interface " + interface);
  if (e.member == "GetAll") {
    e.out.Open(dbus::kArray, "{sv}");
    for (const auto& [owner, names] : PropertyNames()) {
      if (interface != owner) continue;
      for (const char* each : names) {
        e.out.Open(dbus::kDictEntry);
        e.out.String(each);
        Property(e, interface, each);
        e.out.Close();
      }
    }
    e.out.Close();
    return;
  }
  // Get and Set both carry the property name second.
  e.args.String(name);
  if (e.member == "Get") {
    if (!Property(e, interface, name)) e.Fail(kUnknownProperty, "no property " + name);
    return;
  }
  // Set: the registry numbers the applications it holds; nothing else is written.
  std::int32_t id = 0;
  // Only Id is writable. A value that does not read as a 32-bit integer fails with InvalidArgs and
  // leaves id_ as it was.
  if (interface == kApplication && name == "Id") {
    if (e.args.Int32(id))
      id_ = id;
    else
      e.Fail(kInvalidArgs, "Id is a 32-bit number");
  } else {
    const bool known = std::any_of(PropertyNames().begin(), PropertyNames().end(), [&](auto& p) {
      return interface == p.interface &&
             std::any_of(p.names.begin(), p.names.end(), [&](const char* n) { return name == n; });
    });
    // Any other listed property fails as read-only, and an unlisted one as unknown; the error text
    // is only the name.
    e.Fail(known ? kReadOnly : kUnknownProperty, name);
  }
}

void AtSpi::OnAccessible(Exchange& e) {
  const Node& n = e.n;
  Writer& w = e.out;
  const std::string& member = e.member;
  const std::size_t children = n.ChildCount(e.shown);
  std::int32_t i = 0;
  if (member == "GetChildAtIndex" && e.args.Int32(i)) {
    // An index out of range, negative ones included, is answered with the null path rather than an
    // error.
    if (i >= 0 && std::size_t(i) < children)
      w.Ref(name_, n.Child(std::size_t(i), e.shown).Path());
    else
      w.Ref(name_, kNullPath);
  } else if (member == "GetChildren") {
    w.Open(dbus::kArray, "(so)");
    for (std::size_t c = 0; c < children; ++c) w.Ref(name_, n.Child(c, e.shown).Path());
    w.Close();
  } else if (member == "GetIndexInParent") {
    // The application answers -1, a frame its place among the shown frames, and a part its index
    // in the frame.
    w.Int32(n.kind == Node::kApp ? -1
                                 : std::int32_t(n.kind == Node::kFrame ? n.in_parent : n.index));
  } else if (member == "GetRelationSet") {
    w.Open(dbus::kArray, "(ua(so))");
    w.Close();
  } else if (member == "GetRole") {
    w.Uint32(n.role());
  } else if (member == "GetRoleName" || member == "GetLocalizedRoleName") {
    w.String(n.RoleName());
  } else if (member == "GetState") {
    std::vector<std::uint32_t> states;
    if (n.kind != Node::kApp)
      states = {kStateEnabled, kStateSensitive, kStateShowing, kStateVisible};
    if (n.kind == Node::kFrame) states.push_back(kStateActive);
    if (n.kind == Node::kItem) states.push_back(kStateFocusable);
    std::uint32_t words[2] = {0, 0};
    // Each state sets bit s%32 of word s/32, so any state added must be below 64. A part sets bits
    // 8, 11, 24, 25 and 30, giving words[0] = 0x43000900; the application sends two zero words.
    for (const std::uint32_t s : states) words[s / 32] |= 1u << (s % 32);
    w.Open(dbus::kArray, "u");
    w.Uint32(words[0]);
    w.Uint32(words[1]);
    w.Close();
  } else if (member == "GetAttributes") {
    w.Open(dbus::kArray, "{ss}");
    w.Close();
  } else if (member == "GetApplication") {
    w.Ref(name_, kRootPath);
  } else if (member == "GetInterfaces") {
    w.Open(dbus::kArray, "s");
    for (const char* iface : n.Interfaces()) w.String(iface);
    w.Close();
  }
}

void AtSpi::OnApplication(Exchange& e) {
  if (e.member == "GetLocale") e.out.String("C");
}

void AtSpi::OnComponent(Exchange& e) {
  const Node& n = e.n;
  Writer& w = e.out;
  const std::string& member = e.member;
  const auto inside = [](const seam::TRect& r, seam::TPoint p) {
    return p.X >= r.Left && p.Y >= r.Top && p.X < r.Left + r.Width && p.Y < r.Top + r.Height;
  };
  std::int32_t x = 0, y = 0;
  std::uint32_t coords = kScreen;
  if (member == "Contains" || member == "GetAccessibleAtPoint") {
    e.args.Int32(x);
    e.args.Int32(y);
    if (!e.Coords(coords)) return;
    // The point is read in the coordinates this object's own extents are given in.
    const seam::TPoint at = n.OnScreen(x, y, coords);
    if (member == "Contains") return w.Boolean(inside(n.Screen(), at));
    // For example, when parts 0 and 1 both hold the point, part 1 is returned. A part has no
    // children, so it always answers the null path.
    std::optional<Node> top;  // the part on top: the last listed that holds the point
    for (std::size_t c = 0; c < n.ChildCount(e.shown); ++c) {
      const Node part = n.Child(c, e.shown);
      if (inside(part.Screen(), at)) top = part;
    }
    w.Ref(name_, top ? top->Path() : kNullPath);
  } else if (member == "GetExtents" || member == "GetPosition") {
    if (!e.Coords(coords)) return;
    const seam::TRect r = n.In(coords);
    if (member == "GetPosition") {
      w.Int32(r.Left);
      w.Int32(r.Top);
      return;
    }
    w.Open(dbus::kStruct);
    for (int v : {r.Left, r.Top, r.Width, r.Height}) w.Int32(v);
    w.Close();
  } else if (member == "GetSize") {
    // Size does not depend on coordinates, so this method reads no coordinate type.
    const seam::TRect r = n.Screen();
    w.Int32(r.Width);
    w.Int32(r.Height);
  } else if (member == "GetLayer") {
    w.Uint32(n.kind == Node::kFrame ? kLayerWindow : kLayerWidget);
  } else if (member == "GetMDIZOrder") {
    w.Int16(0);
  } else if (member == "GrabFocus") {
    // Focus is never taken, so false is always sent.
    w.Boolean(false);
  } else if (member == "GetAlpha") {
    w.Double(1.0);
  }
}

void AtSpi::OnAction(Exchange& e) {
  Writer& w = e.out;
  const std::string& member = e.member;
  std::int32_t i = 0;
  // A single action, named "click", at index 0.
  if (member == "GetActions") {
    w.Open(dbus::kArray, "(sss)");
    w.Open(dbus::kStruct);
    w.String("click");
    w.String("");
    w.String("");
    w.Close();
    w.Close();
    return;
  }
  // Every other method reads the action index first.
  e.args.Int32(i);
  if (member == "GetName" || member == "GetLocalizedName") {
    w.String(i == 0 ? "click" : "");
  } else if (member == "GetDescription" || member == "GetKeyBinding") {
    w.String("");
  } else if (member == "DoAction") {
    // Answered now, done from the message loop: the click may end the launcher.
    if (i == 0) actions_.emplace_back(e.n.frame.id, e.n.index);
    w.Boolean(i == 0);
  }
}

}  // namespace x11
