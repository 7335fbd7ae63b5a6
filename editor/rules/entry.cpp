// The layout rules, for the editor page: the build's own reader behind two C calls that
// answer in JSON, compiled to WebAssembly. The page keeps the content folder's names as
// empty files under /content, so the paths a layout names are checked as the build
// checks them.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "Publisher.h"

namespace {

std::string Json(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", u);
      out += esc;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string Texts(const std::vector<std::string>& texts) {
  std::string out = "[";
  for (const std::string& t : texts) out += (out.size() > 1 ? "," : "") + Json(t);
  return out + "]";
}

std::string Rect(const vcl::TRect& r) {
  return "[" + std::to_string(r.Left) + "," + std::to_string(r.Top) + "," +
         std::to_string(r.Width) + "," + std::to_string(r.Height) + "]";
}

std::string ActionJson(const publisher::Action& a) {
  const char* kind = a.kind == publisher::Action::kRun    ? "run"
                     : a.kind == publisher::Action::kOpen ? "open"
                                                          : "exit";
  return std::string("{\"kind\":\"") + kind + "\",\"target\":" + Json(a.target) +
         ",\"address\":" + (a.address ? "true" : "false") +
         ",\"parameters\":" + Json(a.parameters) + "}";
}

std::string answer;

}  // namespace

extern "C" {

// What the build says of the file `path` as layout.ini (its bytes as they are, so a
// layout that is not UTF-8 is refused as the build refuses it), and what it read:
// {"refusals": [...], "warnings": [...], "layout": {...} or null, "sections": [...]}.
const char* check_layout_file(const char* path, int with_content) {
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  publisher::Report report;
  report.print = false;
  // The content folder as the build judges it, then the layout.
  if (with_content) publisher::CheckContent("/content", report);
  const auto layout =
      publisher::ReadLayout("layout.ini", text, with_content ? "/content" : "", report);
  answer = "{\"refusals\":" + Texts(report.RefusalTexts()) +
           ",\"warnings\":" + Texts(report.WarningTexts()) + ",\"layout\":";
  if (layout) {
    answer += "{\"width\":" + std::to_string(layout->width) +
              ",\"height\":" + std::to_string(layout->height) +
              ",\"band\":" + std::to_string(layout->band) + ",\"buttons\":[";
    for (std::size_t i = 0; i < layout->buttons.size(); ++i) {
      const publisher::HotSpot& h = layout->buttons[i];
      answer += std::string(i ? "," : "") + "{\"id\":" + Json(h.id) +
                ",\"line\":" + std::to_string(h.line) + ",\"place\":" + Rect(h.place) +
                ",\"name\":" + Json(h.name) + ",\"action\":" + ActionJson(h.action) +
                ",\"linux\":" + (h.linux_action ? ActionJson(*h.linux_action) : "null") +
                ",\"thenExit\":" + (h.then_exit ? "true" : "false") + "}";
    }
    answer += "]}";
  } else {
    answer += "null";
  }
  answer += ",\"sections\":[";
  const auto sections = publisher::ReadSections(text);
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const publisher::WrittenSection& s = sections[i];
    answer += std::string(i ? "," : "") + "{\"id\":" + Json(s.id) +
              ",\"line\":" + std::to_string(s.line) + ",\"keys\":{";
    bool first = true;
    for (const auto& [k, v] : s.keys) {
      answer += (first ? "" : ",") + Json(k) + ":" + Json(v);
      first = false;
    }
    answer +=
        "},\"comments\":" + Texts(s.comments) + ",\"commentsAfter\":" + Texts(s.comments_after);
    if (s.keys.count("place"))
      if (const auto p = publisher::ReadPlace(s.keys.at("place")))
        answer += ",\"place\":" + Rect(*p);
    if (s.keys.count("size"))
      if (const auto z = publisher::ReadSize(s.keys.at("size")))
        answer += ",\"size\":[" + std::to_string(z->first) + "," + std::to_string(z->second) + "]";
    answer += "}";
  }
  answer += "]}";
  return answer.c_str();
}

// What is said of a picture of w x h pixels that the launcher cannot read; "" when it
// can.
const char* picture_problem(const char* what, double w, double h) {
  // A header's sides are 32-bit numbers, larger than an int holds.
  answer = publisher::PictureSizeProblem(what, std::int64_t(w), std::int64_t(h)).value_or("");
  return answer.c_str();
}

}  // extern "C"
