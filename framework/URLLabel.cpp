/*
 * Trims and classifies a hyperlink label's URL, and opens it through the shell on a click. It
 * records whether the shell took the URL before the ordinary click event runs.
 */
#include "URLLabel.h"

#include "WinApi.h"

namespace vcl {

std::string TrimURL(const std::string& url) {
  // The cast keeps bytes of 0x80 and above, such as UTF-8 text, from counting as blank where char
  // is signed.
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  std::size_t first = 0, last = url.size();
  while (first < last && blank(url[first])) ++first;
  while (last > first && blank(url[last - 1])) --last;
  return url.substr(first, last - first);
}

namespace {

bool IsAddress(const std::string& url) {
  std::string lower = TrimURL(url).substr(0, 8);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

}  // namespace

seam::AccessibleItem::Role TsuiURLLabel::AccessibleRole() const {
  return IsAddress(URL) ? seam::AccessibleItem::Role::kLink : seam::AccessibleItem::Role::kButton;
}

std::string TsuiURLLabel::AccessibleValue() const {
  return IsAddress(URL) ? TrimURL(URL) : "";
}

void TsuiURLLabel::Click() {
  // The shell gets the URL as stored; only the test for emptiness looks at it trimmed.
  opened_ = !TrimURL(URL).empty() &&
            winapi::ShellExecuteA(0, "open", URL.c_str(), nullptr, nullptr, winapi::SW_SHOW) > 32;
  // opened_ is set before the click event, so a handler can read Opened() for this same click.
  TControl::Click();
}

}  // namespace vcl
