// What a screen reader on Linux reads of the launcher: AT-SPI2, spoken over D-Bus to
// the accessibility bus. The application holds the shown windows as frames, each
// frame its parts (buttons and links) with name, role, place and one action, "click".
// It runs in the message loop's thread: the loop waits on the bus's descriptor beside
// the X server's, and an action asked for runs from the loop, after its answer.
#pragma once

#include <poll.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "DBus.h"
#include "Seam.h"

namespace x11 {

// A shown window as the accessibility bus sees it.
struct AccessibleFrame {
  std::uint32_t id = 0;  // the window's own number, the same while it lives
  std::string title;
  seam::TRect bounds;  // on the root: the screen a screen reader speaks of
  std::vector<seam::AccessibleItem> items;
};

class AccessibleFrames {
 public:
  virtual ~AccessibleFrames() = default;
  virtual std::vector<AccessibleFrame> Shown() = 0;
  // Does what a click on part `index` of window `id` does.
  virtual void Invoke(std::uint32_t id, std::size_t index) = 0;
};

// A key as the X server told it, passed on to screen readers that listen to keys.
struct KeyEvent {
  bool press = true;
  std::uint32_t keysym = 0;
  std::uint16_t keycode = 0;
  std::uint16_t modifiers = 0;
  std::uint32_t time = 0;
  std::string text;  // the key's character, or its name where it types none
  bool is_text = false;
};

class AtSpi {
 public:
  // Looks for the accessibility bus at `address` where one is given (the environment's
  // or the root window's), else asks the session bus at `session` for it. Only local
  // sockets are connected to (LocalSocketAddresses), each on a thread of its own, and
  // nothing here waits for a connection or an answer. nullptr when there is nothing to
  // connect to, or no libdbus.
  static std::unique_ptr<AtSpi> Start(AccessibleFrames& frames, const std::string& address,
                                      const std::string& session);
  // The descriptors to wait on, appended with the events wanted; none once every
  // connection has gone.
  void Descriptors(std::vector<pollfd>& fds) const;
  // Whether messages read already wait to be handled, or actions asked for wait to run:
  // then nothing is waited for.
  bool Pending() const;
  // After a wait: reads what came, answers it, and writes what the sockets take.
  void Handle();
  // Runs one action asked for since, if any; true when it ran one. Those left are
  // Pending.
  bool RunAction();
  // Passes a key on to the screen readers that listen to keys; the launcher itself
  // acts on none.
  void Key(const KeyEvent& key);

 private:
  struct Node;
  struct Exchange;
  AtSpi(const dbus::Library& lib, AccessibleFrames& frames) : lib_(lib), frames_(frames) {}
  // Takes a connection whose opening has finished.
  void Opened();
  void SessionOpened();
  void BusOpened();
  void FromSession(dbus::Message& m);
  void FromBus(dbus::Message& m);
  // Answers a call of a client. Each interface has its handler; what they share (the
  // object called, the check of the arguments' signature) is done here, once.
  void Answer(dbus::Message& call);
  // The object `path` names exactly, if any.
  std::optional<Node> Find(const std::string& path, const std::vector<AccessibleFrame>& shown);
  void Properties(Exchange& e);
  // Writes one property's value, in a variant; false when the interface has no such
  // property.
  bool Property(Exchange& e, const std::string& interface, const std::string& name);
  void OnAccessible(Exchange& e);
  void OnApplication(Exchange& e);
  void OnComponent(Exchange& e);
  void OnAction(Exchange& e);
  void Activated();
  dbus::Message Call(const char* destination, const char* path, const char* interface,
                     const char* member);

  const dbus::Library& lib_;
  AccessibleFrames& frames_;
  std::unique_ptr<dbus::Opening> session_opening_;
  std::unique_ptr<dbus::Opening> bus_opening_;
  std::unique_ptr<dbus::Connection> session_;
  std::unique_ptr<dbus::Connection> bus_;
  std::uint32_t address_serial_ = 0;
  std::uint32_t hello_serial_ = 0;
  std::uint32_t embed_serial_ = 0;
  std::string name_;                             // ours on the accessibility bus
  std::pair<std::string, std::string> desktop_;  // the registry's root, our parent
  bool registered_ = false;
  std::int32_t id_ = 0;  // the registry's number for us
  std::deque<std::pair<std::uint32_t, std::size_t>> actions_;
};

}  // namespace x11
