/*
 * Filters a D-Bus address list down to its local-socket entries. Split cuts the list at ';' and
 * each entry's pairs at ','. WellFormedValue checks each value's bytes and escapes. LocalSocket
 * accepts an entry only when every key is known and exactly one socket key is present.
 */
#include "BusAddress.h"

#include <cctype>
#include <vector>

namespace x11::dbus {
namespace {

// Empty pieces are kept: "a;;b" gives "a", "", "b", and "" gives one empty piece, which
// LocalSocket then drops for lacking "unix:".
std::vector<std::string> Split(const std::string& s, char at) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = s.find(at, start);
    parts.push_back(s.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// A value as the address syntax allows it: its optionally-escaped bytes, each `%` with
// two hex digits. An empty value names nothing.
bool WellFormedValue(const std::string& v) {
  if (v.empty()) return false;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(v[i]);
    if (c == '%') {
      // Both hex digits must exist. For "a%41" (size 4) at i=1, i+2 is 3, which is less than 4, so
      // the value passes; "a%4" fails.
      if (i + 2 >= v.size() || !std::isxdigit(static_cast<unsigned char>(v[i + 1])) ||
          !std::isxdigit(static_cast<unsigned char>(v[i + 2])))
        return false;
      i += 2;
    } else if (c <= 0x20 || c >= 0x7f || c == ',' || c == ';' || c == '=') {
      return false;
    }
  }
  return true;
}

bool LocalSocket(const std::string& entry) {
  const std::string kUnix = "unix:";
  if (entry.compare(0, kUnix.size(), kUnix) != 0) return false;
  int sockets = 0, guids = 0;
  for (const std::string& pair : Split(entry.substr(kUnix.size()), ',')) {
    const std::size_t eq = pair.find('=');
    if (eq == std::string::npos || !WellFormedValue(pair.substr(eq + 1))) return false;
    const std::string key = pair.substr(0, eq);
    if (key == "path" || key == "abstract")
      ++sockets;
    else if (key == "guid")
      ++guids;
    else
      return false;  // tmpdir, dir, runtime: a server's; anything else: unknown
  }
  // "unix:path=/x,abstract=y" counts two sockets and is refused. An entry with only a guid counts
  // none and is refused too.
  return sockets == 1 && guids <= 1;
}

}  // namespace

std::string LocalSocketAddresses(const std::string& address) {
  std::string kept;
  for (const std::string& entry : Split(address, ';')) {
    if (!LocalSocket(entry)) continue;
    if (!kept.empty()) kept += ';';
    kept += entry;
  }
  return kept;
}

}  // namespace x11::dbus
