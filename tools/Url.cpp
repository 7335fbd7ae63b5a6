// The web address rule.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include "Publisher.h"
#include "Text.h"

namespace publisher {

// Windows' shell takes addresses of 2083 characters; Wine's overflows a fixed buffer a
// little under 1000 (its ShellExecute, in the launcher's own process, was seen to jump
// to the address's letters at 1000), so the launcher stays well below both.
static_assert(kMaxUrl < 1000);

std::string Punycode(const std::u32string& label) {
  constexpr std::uint32_t kBase = 36, kTMin = 1, kTMax = 26, kSkew = 38, kDamp = 700;
  const auto digit = [](std::uint32_t d) { return char(d < 26 ? 'a' + d : '0' + (d - 26)); };
  const auto adapt = [&](std::uint32_t delta, std::uint32_t points, bool first) {
    delta = first ? delta / kDamp : delta / 2;
    delta += delta / points;
    std::uint32_t k = 0;
    for (; delta > ((kBase - kTMin) * kTMax) / 2; k += kBase) delta /= kBase - kTMin;
    return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
  };
  std::string out;
  for (char32_t c : label)
    if (c < 0x80) out += char(c);
  const std::uint32_t basic = std::uint32_t(out.size());
  if (basic) out += '-';
  std::uint32_t n = 0x80, delta = 0, bias = 72, handled = basic;
  while (handled < label.size()) {
    std::uint32_t m = 0x10FFFF;
    for (char32_t c : label)
      if (c >= n && c < m) m = c;
    delta += (m - n) * (handled + 1);
    n = m;
    for (char32_t c : label) {
      if (c < n) ++delta;
      if (c != n) continue;
      std::uint32_t q = delta;
      for (std::uint32_t k = kBase;; k += kBase) {
        const std::uint32_t t = k <= bias ? kTMin : k >= bias + kTMax ? kTMax : k - bias;
        if (q < t) break;
        out += digit(t + (q - t) % (kBase - t));
        q = (q - t) / (kBase - t);
      }
      out += digit(q);
      bias = adapt(delta, handled + 1, handled == basic);
      delta = 0;
      ++handled;
    }
    ++delta;
    ++n;
  }
  return out;
}

namespace {

bool AsciiLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// A host name a browser can reach: labels of 1 to 63 letters, digits and inner hyphens,
// separated by single dots (one final dot allowed), at most 253 characters. Dotted
// IPv4 addresses are of the same form.
bool IsHostName(const std::string& host) {
  std::string h = host;
  if (!h.empty() && h.back() == '.') h.pop_back();
  if (h.empty() || h.size() > 253) return false;
  std::size_t start = 0;
  while (start <= h.size()) {
    const std::size_t dot = std::min(h.find('.', start), h.size());
    const std::string label = h.substr(start, dot - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-' ||
        !std::all_of(label.begin(), label.end(),
                     [](char c) { return AsciiLetterOrDigit(c) || c == '-'; }))
      return false;
    start = dot + 1;
  }
  return true;
}

bool Hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool Digits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A number as browsers read a part of an IPv4 address: decimal, 0x hexadecimal or
// 0-led octal; nullopt when it is none of them or above 2^32.
std::optional<std::uint64_t> IPv4Part(const std::string& s) {
  std::string digits = s;
  int base = 10;
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
    digits = s.substr(2), base = 16;
  else if (s.size() >= 2 && s[0] == '0')
    digits = s.substr(1), base = 8;
  std::uint64_t v = 0;
  for (char c : digits) {
    const int d = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                         : 99;
    if (d >= base) return std::nullopt;
    v = v * std::uint64_t(base) + std::uint64_t(d);
    if (v > 0xFFFFFFFFull) return std::nullopt;
  }
  return v;
}

// A host whose last name is a number is an IPv4 address to browsers' URL parser: at
// most four parts, each but the last at most 255, the last filling what is left.
bool IsIPv4(std::string h) {
  if (!h.empty() && h.back() == '.') h.pop_back();
  std::vector<std::string> parts;
  for (std::size_t start = 0;;) {
    const std::size_t dot = h.find('.', start);
    parts.push_back(h.substr(start, dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  if (parts.size() > 4) return false;
  std::uint64_t last_limit = 1ull << (8 * (5 - parts.size()));
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const auto v = IPv4Part(parts[i]);
    if (!v || (i + 1 < parts.size() ? *v > 255 : *v >= last_limit)) return false;
  }
  return true;
}

bool EndsInANumber(std::string h) {
  if (!h.empty() && h.back() == '.') h.pop_back();
  const std::string last = h.substr(h.rfind('.') == std::string::npos ? 0 : h.rfind('.') + 1);
  if (Digits(last)) return true;
  return last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X') &&
         std::all_of(last.begin() + 2, last.end(), Hex);
}

// An IPv6 address in brackets, as a URL writes it: eight groups of one to four
// hexadecimal digits, or fewer with one "::" standing for the rest; the last two may
// be a dotted IPv4 address of four decimal numbers up to 255.
bool IsBracketedIPv6(const std::string& host) {
  if (host.size() < 4 || host.front() != '[' || host.back() != ']') return false;
  std::string inner = host.substr(1, host.size() - 2);
  const std::size_t gap = inner.find("::");
  if (gap != std::string::npos && inner.find("::", gap + 1) != std::string::npos) return false;
  int groups = 0;
  const auto count = [&](const std::string& side, bool ipv4_allowed) {
    if (side.empty()) return true;
    std::size_t start = 0;
    for (;;) {
      const std::size_t colon = side.find(':', start);
      const std::string g = side.substr(start, colon - start);
      if (colon == std::string::npos && ipv4_allowed && g.find('.') != std::string::npos) {
        std::size_t n = 0, at = 0;
        for (;;) {
          const std::size_t dot = g.find('.', at);
          const std::string p = g.substr(at, dot - at);
          if (!Digits(p) || p.size() > 3 || (p.size() > 1 && p[0] == '0') || std::stoi(p) > 255)
            return false;
          ++n;
          if (dot == std::string::npos) break;
          at = dot + 1;
        }
        if (n != 4) return false;
        groups += 2;
        return true;
      }
      if (g.empty() || g.size() > 4 || !std::all_of(g.begin(), g.end(), Hex)) return false;
      ++groups;
      if (colon == std::string::npos) return true;
      start = colon + 1;
    }
  };
  if (gap == std::string::npos) return count(inner, true) && groups == 8;
  return count(inner.substr(0, gap), false) && count(inner.substr(gap + 2), true) && groups <= 7;
}

// What browsers make of a host's letters before anything else: full-width forms are
// their ASCII letters, and the ideographic and full-width full stops are dots.
char32_t MapHostCharacter(char32_t c) {
  if (c >= 0xFF01 && c <= 0xFF5E) return c - 0xFF01 + 0x21;
  if (c == 0x3002 || c == 0xFF0E || c == 0xFF61) return U'.';
  return vcl::LowerCase(c);
}

}  // namespace

// The scheme and host must be there and plain; everything after the host that is not a
// URL character (a space, quotes, non-ASCII letters as their UTF-8 bytes) is
// percent-encoded.
std::string CheckUrl(const std::string& url, Report& report, const std::string& where) {
  const std::string shown = Shown(url);
  const auto refuse = [&](const std::string& why) {
    report.Refuse(where.empty() ? "URL '" + shown + "'" : where + ": the address '" + shown + "'",
                  why);
    return std::string();
  };
  const std::u32string chars = vcl::DecodeUtf8(url);
  if (vcl::EncodeUtf8(chars) != url) return refuse("it is not UTF-8 text");
  for (char32_t c : chars)
    if (c < 0x20 || c == 0x7F) return refuse("it holds a control character");
  std::string lower = url.substr(0, std::min<std::size_t>(url.size(), 8));
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  std::string out;
  std::size_t at = 0;
  if (lower.rfind("http://", 0) == 0) {
    out = "http://", at = 7;
  } else if (lower.rfind("https://", 0) == 0) {
    out = "https://", at = 8;
  } else {
    return refuse(
        "not an absolute http or https address (like http://www.example.com/); "
        "the web address must be one");
  }
  const std::size_t host_end = std::min(url.find_first_of("/?#", at), url.size());
  const std::string authority = url.substr(at, host_end - at);
  if (authority.find('@') != std::string::npos)
    return refuse(
        "user information (a name or password before '@') is not allowed: anyone with the "
        "medium could read it, and browsers warn of it; give the address without it");
  // The port follows the host's last colon; an IPv6 address keeps its colons inside
  // its brackets.
  const std::size_t bracket = authority.rfind(']');
  std::size_t colon = authority.rfind(':');
  if (bracket != std::string::npos && colon != std::string::npos && colon < bracket)
    colon = std::string::npos;
  const std::string host = authority.substr(0, colon);
  const std::string port = colon == std::string::npos ? "" : authority.substr(colon + 1);
  if (host.empty()) return refuse("it names no host (like http://www.example.com/)");
  if (colon != std::string::npos &&
      (port.empty() || port.size() > 5 ||
       !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
       std::stoi(port) == 0 || std::stoi(port) > 65535))
    return refuse("its port '" + port + "' is not a number from 1 to 65535");
  const bool ascii_host = std::all_of(host.begin(), host.end(),
                                      [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (!ascii_host) {
    // Each label that is not ASCII in its Punycode form, for the publisher to check.
    std::string ascii;
    std::u32string label;
    const std::u32string host_chars = vcl::DecodeUtf8(host) + U".";
    for (char32_t c : host_chars) {
      const char32_t m = MapHostCharacter(c);
      if (m != U'.') {
        label += vcl::LowerCase(m);
        continue;
      }
      const bool plain =
          std::all_of(label.begin(), label.end(), [](char32_t l) { return l < 0x80; });
      ascii += plain ? vcl::EncodeUtf8(label) : "xn--" + Punycode(label);
      ascii += '.';
      label.clear();
    }
    ascii.pop_back();
    if (!IsHostName(ascii) || (EndsInANumber(ascii) && !IsIPv4(ascii)))
      return refuse("its host name holds characters no host name has");
    const std::string suggestion =
        out + ascii + (port.empty() ? "" : ":" + port) + url.substr(host_end);
    if (suggestion.size() > kMaxUrl)
      return refuse("its host name is not ASCII; its ASCII (Punycode) form is " + ascii +
                    ", and the address is then " + std::to_string(suggestion.size()) +
                    " characters long, more than the " + std::to_string(kMaxUrl) +
                    " the launcher carries");
    return refuse("its host name is not ASCII; give it in its ASCII (Punycode) form, " +
                  suggestion + " after checking it is the name you mean");
  }
  if (host.front() != '[' && EndsInANumber(host) && !IsIPv4(host))
    return refuse("'" + host +
                  "' ends in a number, so browsers read it as an IPv4 address, and it is "
                  "not one (four numbers from 0 to 255, like 192.0.2.10)");
  if (host.front() == '[' && !IsBracketedIPv6(host))
    return refuse("'" + host +
                  "' is not an IPv6 address: eight groups of hexadecimal digits between "
                  "colons, or fewer with one :: (like [2001:db8::1])");
  if (!IsHostName(host) && !IsBracketedIPv6(host))
    return refuse("'" + host +
                  "' is not a host name a browser can reach: names of letters, digits and "
                  "inner hyphens separated by single dots (like www.example.com), or an "
                  "address");
  out += authority;
  // What may stand after the host as it is: RFC 3986's unreserved and reserved
  // characters, and a percent sign that starts an escape.
  const std::string allowed =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~:/?#[]@!$&'()*+,;=";
  for (std::size_t i = host_end; i < url.size(); ++i) {
    const char c = url[i];
    if (allowed.find(c) != std::string::npos ||
        (c == '%' && i + 2 < url.size() && Hex(url[i + 1]) && Hex(url[i + 2]))) {
      out += c;
    } else {
      char escape[4];
      std::snprintf(escape, sizeof escape, "%%%02X", unsigned(static_cast<unsigned char>(c)));
      out += escape;
    }
  }
  if (out.size() > kMaxUrl)
    return refuse("it is " + std::to_string(out.size()) +
                  " characters long as the launcher carries it; the most it can be is " +
                  std::to_string(kMaxUrl));
  if (out != url) report.Note(where.empty() ? "URL" : where, "carried as " + out);
  return out;
}

}  // namespace publisher
