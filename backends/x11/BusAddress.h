// Which accessibility bus addresses the launcher connects to. An address comes from
// places any program of the session can write (the environment, a property of the root
// window that every X client may set, a session bus's answer), and libdbus acts on
// every transport it knows: `unixexec:` runs a program, `autolaunch:` starts a daemon,
// `nonce-tcp:` sends the bytes of a named file to whoever listens. A desktop's
// accessibility bus is a local socket, so only that is taken.
#pragma once

#include <string>

namespace x11::dbus {

// The entries of a D-Bus address list (entries separated by ';') that name a local
// socket, `unix:path=` or `unix:abstract=` with at most a `guid` beside it, in their
// order, joined by ';'. Empty when there is none: nothing is connected to then.
std::string LocalSocketAddresses(const std::string& address);

}  // namespace x11::dbus
