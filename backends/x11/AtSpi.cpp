#include "AtSpi.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace x11 {
namespace {

using dbus::Writer;

constexpr const char* kRootPath = "/org/a11y/atspi/accessible/root";
constexpr const char* kNullPath = "/org/a11y/atspi/null";
constexpr const char* kObjectPrefix = "/org/a11y/atspi/accessible/";
constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
constexpr const char* kApplication = "org.a11y.atspi.Application";
constexpr const char* kComponent = "org.a11y.atspi.Component";
constexpr const char* kAction = "org.a11y.atspi.Action";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";

// AT-SPI's numbers for roles, states and component layers.
enum Role : std::uint32_t {
  kRoleFrame = 23,
  kRolePushButton = 43,
  kRoleApplication = 75,
  kRoleLink = 88
};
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
  enum Kind { kApp, kFrame, kItem } kind = kApp;
  AccessibleFrame frame;
  std::size_t index = 0;      // the part's, in its frame
  std::size_t in_parent = 0;  // the frame's, among the shown ones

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
  const seam::AccessibleItem& item() const { return frame.items[index]; }
  std::uint32_t role() const {
    if (kind == kApp) return kRoleApplication;
    if (kind == kFrame) return kRoleFrame;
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
    if (kind == kFrame) return frame.bounds;
    if (kind == kApp) return {};
    const seam::TRect& b = item().bounds;
    return {frame.bounds.Left + b.Left, frame.bounds.Top + b.Top, b.Width, b.Height};
  }
  // The place in the coordinates asked for.
  seam::TRect In(std::uint32_t coords) const {
    seam::TRect r = Screen();
    if (coords == kScreen || (coords == kParent && kind == kFrame)) return r;
    r.Left -= frame.bounds.Left;
    r.Top -= frame.bounds.Top;
    return r;
  }
  std::vector<const char*> Interfaces() const {
    if (kind == kApp) return {kAccessible, kApplication};
    if (kind == kFrame) return {kAccessible, kComponent};
    return {kAccessible, kComponent, kAction};
  }
};

std::unique_ptr<AtSpi> AtSpi::Start(AccessibleFrames& frames, const std::string& address,
                                    const std::string& session) {
  if (address.empty() && session.empty()) return nullptr;
  const dbus::Library* lib = dbus::Load();
  if (!lib) return nullptr;
  std::unique_ptr<AtSpi> a(new AtSpi(*lib, frames));
  if (!address.empty()) {
    if (!a->OpenBus(address)) return nullptr;
    return a;
  }
  // The session bus knows where the accessibility bus is (and starts it if need be).
  a->session_ = dbus::Connection::Open(*lib, session);
  if (!a->session_) return nullptr;
  a->session_->Send(
      a->Call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello"));
  a->address_serial_ =
      a->session_->Send(a->Call("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"));
  a->session_->Pump();
  return a;
}

dbus::Message AtSpi::Call(const char* destination, const char* path, const char* interface,
                          const char* member) {
  return dbus::Message(lib_, lib_.message_new_method_call(destination, path, interface, member));
}

bool AtSpi::OpenBus(const std::string& address) {
  bus_ = dbus::Connection::Open(lib_, address);
  if (!bus_) return false;
  hello_serial_ = bus_->Send(
      Call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello"));
  bus_->Pump();
  return true;
}

void AtSpi::Descriptors(std::vector<pollfd>& fds) const {
  for (const auto* c : {session_.get(), bus_.get()})
    if (c) fds.push_back({c->fd(), short(POLLIN | (c->wants_write() ? POLLOUT : 0)), 0});
}

bool AtSpi::Pending() const {
  return (session_ && session_->has_queued()) || (bus_ && bus_->has_queued());
}

void AtSpi::Handle() {
  if (session_) {
    const bool open = session_->Pump();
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
      registered_ = false;
    } else {
      bus_->Pump();  // the answers go out now, as far as the socket takes them
    }
  }
}

void AtSpi::FromSession(dbus::Message& m) {
  if (m.type() != dbus::kMethodReturn && m.type() != dbus::kError) return;
  if (lib_.message_get_reply_serial(m.get()) != address_serial_) return;
  std::string address;
  const bool found = m.type() == dbus::kMethodReturn && dbus::Reader(lib_, m.get()).String(address);
  session_.reset();  // asked once; the launcher needs the session bus for nothing else
  if (found) OpenBus(address);
}

void AtSpi::FromBus(dbus::Message& m) {
  switch (m.type()) {
    case dbus::kMethodCall:
      Answer(m);
      return;
    case dbus::kMethodReturn: {
      const std::uint32_t serial = lib_.message_get_reply_serial(m.get());
      dbus::Reader r(lib_, m.get());
      if (serial == hello_serial_ && r.String(name_)) {
        // Registered with the registry, the application is found by every client.
        dbus::Message embed =
            Call("org.a11y.atspi.Registry", kRootPath, "org.a11y.atspi.Socket", "Embed");
        Writer w(lib_, embed.get());
        w.Ref(name_, kRootPath);
        embed_serial_ = bus_->Send(embed);
      } else if (serial == embed_serial_ && r.Enter() && r.String(desktop_.first) &&
                 r.String(desktop_.second)) {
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
  bus_->Pump();
}

bool AtSpi::RunAction() {
  if (actions_.empty()) return false;
  const auto [id, index] = actions_.front();
  actions_.pop_front();
  frames_.Invoke(id, index);
  return true;
}

void AtSpi::Answer(dbus::Message& call) {
  const std::string path = call.path(), interface = call.interface(), member = call.member();
  const bool wants_reply = !lib_.message_get_no_reply(call.get());
  dbus::Message reply(lib_, lib_.message_new_method_return(call.get()));
  const auto fail = [&](const char* name, const std::string& text) {
    reply = dbus::Message(lib_, lib_.message_new_error(call.get(), name, text.c_str()));
  };
  const auto send = [&] {
    if (wants_reply) bus_->Send(reply);
  };
  if (!reply) return;
  Writer w(lib_, reply.get());
  dbus::Reader args(lib_, call.get());

  if (path == "/org/a11y/atspi/cache" && member == "GetItems") {
    w.Open(dbus::kArray, "((so)(so)(so)iiassusau)");  // nothing cached: clients ask
    w.Close();
    return send();
  }
  if (interface == "org.freedesktop.DBus.Peer" && member == "Ping") return send();

  // Which object: the application, a shown frame, or a part of one.
  const std::vector<AccessibleFrame> shown = frames_.Shown();
  std::optional<Node> node;
  if (path == kRootPath) {
    node = Node{};
    if (!shown.empty()) node->frame.title = shown.front().title;  // the application's name
  } else if (path.rfind(kObjectPrefix + std::string("f"), 0) == 0) {
    const std::string rest = path.substr(std::char_traits<char>::length(kObjectPrefix) + 1);
    char* end = nullptr;
    const unsigned long id = std::strtoul(rest.c_str(), &end, 10);
    for (std::size_t i = 0; i < shown.size(); ++i) {
      if (shown[i].id != id) continue;
      if (*end == '\0') {
        node = Node{Node::kFrame, shown[i], 0, i};
      } else if (*end == '_') {
        const unsigned long index = std::strtoul(end + 1, nullptr, 10);
        if (index < shown[i].items.size()) node = Node{Node::kItem, shown[i], index, i};
      }
    }
  }
  if (!node) {
    fail("org.freedesktop.DBus.Error.UnknownObject", "no such object: " + path);
    return send();
  }
  const Node& n = *node;
  const auto ref = [&](const Node& to) { w.Ref(name_, to.Path()); };
  const auto parent_ref = [&] {
    if (n.kind == Node::kApp) {
      if (registered_)
        w.Ref(desktop_.first, desktop_.second);
      else
        w.Ref(name_, kNullPath);
    } else if (n.kind == Node::kFrame) {
      ref(Node{});
    } else {
      ref(Node{Node::kFrame, n.frame, 0, n.in_parent});
    }
  };
  const auto child_count = [&]() -> std::size_t {
    if (n.kind == Node::kApp) return shown.size();
    return n.kind == Node::kFrame ? n.frame.items.size() : 0;
  };
  const auto child = [&](std::size_t i) {
    return n.kind == Node::kApp ? Node{Node::kFrame, shown[i], 0, i}
                                : Node{Node::kItem, n.frame, i, n.in_parent};
  };
  const auto has_interface = [&] {
    const auto list = n.Interfaces();
    return std::any_of(list.begin(), list.end(), [&](const char* i) { return interface == i; });
  };

  // A property's value, in a variant; false for one this object does not have.
  const auto property = [&](const std::string& iface, const std::string& name) {
    const auto text = [&](const std::string& v) {
      w.Open(dbus::kVariant, "s");
      w.String(v);
      w.Close();
    };
    const auto number = [&](std::int32_t v) {
      w.Open(dbus::kVariant, "i");
      w.Int32(v);
      w.Close();
    };
    if (iface == kAccessible) {
      if (name == "Name") return text(n.Name()), true;
      if (name == "Description")
        return text(n.kind == Node::kItem ? n.item().value : std::string()), true;
      if (name == "Locale") return text("C"), true;
      if (name == "AccessibleId" || name == "HelpText") return text(""), true;
      if (name == "ChildCount") return number(std::int32_t(child_count())), true;
      if (name == "Parent") {
        w.Open(dbus::kVariant, "(so)");
        parent_ref();
        w.Close();
        return true;
      }
    } else if (iface == kApplication && n.kind == Node::kApp) {
      if (name == "ToolkitName") return text("X11"), true;
      if (name == "Version") return text("1.0"), true;
      if (name == "AtspiVersion") return text("2.1"), true;
      if (name == "Id") return number(id_), true;
    } else if (iface == kAction && n.kind == Node::kItem) {
      if (name == "NActions") return number(1), true;
    }
    return false;
  };

  if (interface == kProperties) {
    std::string iface, name;
    if (member == "Get" && args.String(iface) && args.String(name)) {
      if (!property(iface, name)) fail("org.freedesktop.DBus.Error.UnknownProperty", name);
    } else if (member == "GetAll" && args.String(iface)) {
      static const std::vector<std::pair<const char*, std::vector<const char*>>> kNames = {
          {kAccessible, {"Name", "Description", "Parent", "ChildCount", "Locale", "AccessibleId"}},
          {kApplication, {"ToolkitName", "Version", "AtspiVersion", "Id"}},
          {kAction, {"NActions"}}};
      w.Open(dbus::kArray, "{sv}");
      for (const auto& [owner, names] : kNames) {
        if (iface != owner) continue;
        for (const char* name : names) {
          w.Open(dbus::kDictEntry);
          w.String(name);
          if (!property(iface, name)) {  // not this object's: an empty text keeps it well formed
            w.Open(dbus::kVariant, "s");
            w.String("");
            w.Close();
          }
          w.Close();
        }
      }
      w.Close();
    } else if (member == "Set" && args.String(iface) && args.String(name) &&
               iface == kApplication && name == "Id" && n.kind == Node::kApp && args.Int32(id_)) {
      // the registry numbers the applications it holds
    } else {
      fail("org.freedesktop.DBus.Error.InvalidArgs", "cannot " + member + " that property");
    }
    return send();
  }

  if (!has_interface()) {
    fail("org.freedesktop.DBus.Error.UnknownMethod", interface + "." + member);
    return send();
  }
  std::int32_t i = 0, x = 0, y = 0;
  std::uint32_t coords = kScreen;
  if (interface == kAccessible) {
    if (member == "GetChildAtIndex" && args.Int32(i)) {
      if (i >= 0 && std::size_t(i) < child_count())
        ref(child(std::size_t(i)));
      else
        w.Ref(name_, kNullPath);
    } else if (member == "GetChildren") {
      w.Open(dbus::kArray, "(so)");
      for (std::size_t c = 0; c < child_count(); ++c) ref(child(c));
      w.Close();
    } else if (member == "GetIndexInParent") {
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
      for (const std::uint32_t s : states) words[s / 32] |= 1u << (s % 32);
      w.Open(dbus::kArray, "u");
      w.Uint32(words[0]);
      w.Uint32(words[1]);
      w.Close();
    } else if (member == "GetAttributes") {
      w.Open(dbus::kArray, "{ss}");
      w.Close();
    } else if (member == "GetApplication") {
      ref(Node{});
    } else if (member == "GetInterfaces") {
      w.Open(dbus::kArray, "s");
      for (const char* iface : n.Interfaces()) w.String(iface);
      w.Close();
    } else {
      fail("org.freedesktop.DBus.Error.UnknownMethod", member);
    }
  } else if (interface == kApplication) {
    if (member == "GetLocale")
      w.String("C");
    else
      fail("org.freedesktop.DBus.Error.UnknownMethod", member);
  } else if (interface == kComponent) {
    const auto inside = [](const seam::TRect& r, int px, int py) {
      return px >= r.Left && py >= r.Top && px < r.Left + r.Width && py < r.Top + r.Height;
    };
    if (member == "Contains" && args.Int32(x) && args.Int32(y) && args.Uint32(coords)) {
      w.Boolean(inside(n.In(coords), x, y));
    } else if (member == "GetAccessibleAtPoint" && args.Int32(x) && args.Int32(y) &&
               args.Uint32(coords)) {
      // The part on top: the last listed that holds the point.
      std::optional<Node> at;
      if (n.kind == Node::kFrame)
        for (std::size_t c = 0; c < n.frame.items.size(); ++c) {
          const Node part{Node::kItem, n.frame, c, n.in_parent};
          if (inside(part.In(coords == kParent ? kWindow : coords), x, y)) at = part;
        }
      if (at)
        ref(*at);
      else
        w.Ref(name_, kNullPath);
    } else if (member == "GetExtents" && args.Uint32(coords)) {
      const seam::TRect r = n.In(coords);
      w.Open(dbus::kStruct);
      for (int v : {r.Left, r.Top, r.Width, r.Height}) w.Int32(v);
      w.Close();
    } else if (member == "GetPosition" && args.Uint32(coords)) {
      const seam::TRect r = n.In(coords);
      w.Int32(r.Left);
      w.Int32(r.Top);
    } else if (member == "GetSize") {
      const seam::TRect r = n.Screen();
      w.Int32(r.Width);
      w.Int32(r.Height);
    } else if (member == "GetLayer") {
      w.Uint32(n.kind == Node::kFrame ? kLayerWindow : kLayerWidget);
    } else if (member == "GetMDIZOrder") {
      w.Int16(0);
    } else if (member == "GrabFocus") {
      w.Boolean(false);
    } else if (member == "GetAlpha") {
      w.Double(1.0);
    } else {
      fail("org.freedesktop.DBus.Error.UnknownMethod", member);
    }
  } else if (interface == kAction) {
    if (member == "GetActions") {
      w.Open(dbus::kArray, "(sss)");
      w.Open(dbus::kStruct);
      w.String("click");
      w.String("");
      w.String("");
      w.Close();
      w.Close();
    } else if ((member == "GetName" || member == "GetLocalizedName") && args.Int32(i)) {
      w.String(i == 0 ? "click" : "");
    } else if ((member == "GetDescription" || member == "GetKeyBinding") && args.Int32(i)) {
      w.String("");
    } else if (member == "DoAction" && args.Int32(i)) {
      // Answered now, done from the message loop: the click may end the launcher.
      if (i == 0) actions_.emplace_back(n.frame.id, n.index);
      w.Boolean(i == 0);
    } else {
      fail("org.freedesktop.DBus.Error.UnknownMethod", member);
    }
  }
  send();
}

}  // namespace x11
