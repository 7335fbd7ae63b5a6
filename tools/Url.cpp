// The web address rule.
#include <algorithm>
#include <cstdint>
#include <cstdio>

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

// An IPv6 address in brackets, as a URL writes it: hexadecimal groups, colons and (for
// an embedded IPv4 address) dots, with at least two colons.
bool IsBracketedIPv6(const std::string& host) {
  if (host.size() < 4 || host.front() != '[' || host.back() != ']') return false;
  const std::string inner = host.substr(1, host.size() - 2);
  return std::count(inner.begin(), inner.end(), ':') >= 2 &&
         std::all_of(inner.begin(), inner.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') ||
                  c == ':' || c == '.';
         });
}

}  // namespace

// The scheme and host must be there and plain; everything after the host that is not a
// URL character (a space, quotes, non-ASCII letters as their UTF-8 bytes) is
// percent-encoded.
std::string CheckUrl(const std::string& url, Report& report, const std::string& where) {
  const std::string shown = url.size() > 120 ? url.substr(0, 120) + "..." : url;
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
      if (c != U'.') {
        label += vcl::LowerCase(c);
        continue;
      }
      const bool plain =
          std::all_of(label.begin(), label.end(), [](char32_t l) { return l < 0x80; });
      ascii += plain ? vcl::EncodeUtf8(label) : "xn--" + Punycode(label);
      ascii += '.';
      label.clear();
    }
    ascii.pop_back();
    if (!IsHostName(ascii)) return refuse("its host name holds characters no host name has");
    return refuse("its host name is not ASCII; give it in its ASCII (Punycode) form, " + out +
                  ascii + (port.empty() ? "" : ":" + port) + url.substr(host_end) +
                  " after checking it is the name you mean");
  }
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
  const auto hex = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  };
  for (std::size_t i = host_end; i < url.size(); ++i) {
    const char c = url[i];
    if (allowed.find(c) != std::string::npos ||
        (c == '%' && i + 2 < url.size() && hex(url[i + 1]) && hex(url[i + 2]))) {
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
