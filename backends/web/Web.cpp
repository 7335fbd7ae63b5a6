// The window system as a page gives it: a canvas stands for the screen, and the page's
// host object (the module's `host`) draws the windows on it, says what the pointer does
// and shows what the shell would have been asked. The program's blocking calls (the
// loop's wait, a round's end, the interactive move) wait on the page's promises: the
// module is built with Asyncify, so the page keeps running while the program waits.
#include <emscripten.h>

#include <cstdio>
#include <map>
#include <string>

#include "Process.h"
#include "Seam.h"

namespace web {
namespace {

// What the host says happened: a pointer pressed, let go or moved at a screen point,
// over window `window` (0: over the desktop, or through a hole), a part of a window
// pressed by its mirror in the page, a close asked for.
enum Kind { kDown = 1, kUp = 2, kMove = 3, kInvoke = 4, kClose = 5 };
struct Event {
  int kind, window, x, y, button;
};

// clang-format off
EM_JS(void, host_screen, (int* out), {
  const s = Module.host.screen();
  HEAP32.set([s.width, s.height, s.pixelsPerInch], out >> 2);
});
EM_JS(void, host_place, (int id, int shown, int left, int top, int width, int height), {
  Module.host.place(id, !!shown, left, top, width, height);
});
EM_JS(void, host_present, (int id, const unsigned char* rgba, int width, int height), {
  Module.host.present(id, HEAPU8.slice(rgba, rgba + width * height * 4), width, height);
});
EM_JS(void, host_shape, (int id, const int* rects, int count), {
  Module.host.shape(id, count < 0 ? null : Array.from(HEAP32.subarray(rects >> 2, (rects >> 2) + 4 * count)));
});
EM_JS(void, host_cursor, (int id, int hand), { Module.host.cursor(id, hand ? 'pointer' : 'default'); });
EM_JS(void, host_parts, (int id, const char* json), { Module.host.parts(id, JSON.parse(UTF8ToString(json))); });
EM_JS(int, host_shell, (const char* json), { return Module.host.shell(JSON.parse(UTF8ToString(json))); });
EM_JS(void, host_error, (const char* text), { Module.host.error(UTF8ToString(text)); });
EM_ASYNC_JS(void, host_next, (int* out), {
  const e = await Module.host.next();
  HEAP32.set([e.kind, e.window, e.x, e.y, e.button], out >> 2);
});
EM_ASYNC_JS(void, host_frame, (), { await Module.host.frame(); });
// clang-format on

Event Next() {
  Event e{};
  host_next(&e.kind);
  return e;
}

// A text as JSON: quotes, backslashes and controls escaped.
std::string Json(const std::string& s) {
  std::string out = "\"";
  for (const char c : s) {
    if (c == '"' || c == '\\')
      out += {'\\', c};
    else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else
      out += c;
  }
  return out + '"';
}

std::string Json(const std::optional<std::string>& s) {
  return s ? Json(*s) : "null";
}

class Window;
std::map<int, Window*> windows;

class Window : public seam::Window {
 public:
  Window(int id, const seam::WindowParams& params, seam::WindowEvents& events)
      : id_(id), bounds_(params.bounds), events_(events) {
    windows[id_] = this;
    Place();
  }
  ~Window() override {
    windows.erase(id_);
    host_place(id_, 0, 0, 0, 0, 0);
  }
  void SetLeft(int v) override { bounds_.Left = v; }
  void SetTop(int v) override { bounds_.Top = v; }
  void SetWidth(int v) override { bounds_.Width = v; }
  void SetHeight(int v) override { bounds_.Height = v; }
  // A round's values stand together, drawn in the page's next frame: the program goes
  // on once the page has painted it, so the grow-in takes a step a frame.
  void EndRound() override {
    Place();
    if (shown_) host_frame();
  }
  void Show() override {
    shown_ = true;
    Place();
    SayParts();
  }
  void Hide() override {
    shown_ = false;
    Place();
  }
  void Present(const seam::TBitmap& frame) override {
    std::vector<unsigned char> rgba(std::size_t(frame.Width) * frame.Height * 4);
    for (std::size_t i = 0; i < frame.Pixels.size(); ++i) {
      const seam::TColor c = frame.Pixels[i];
      rgba[4 * i] = (c >> 16) & 0xFF;
      rgba[4 * i + 1] = (c >> 8) & 0xFF;
      rgba[4 * i + 2] = c & 0xFF;
      rgba[4 * i + 3] = 0xFF;
    }
    host_present(id_, rgba.data(), frame.Width, frame.Height);
  }
  void SetColorKey(seam::TColor, const std::optional<std::vector<seam::TRect>>& opaque) override {
    std::vector<int> rects;
    for (const seam::TRect& r : opaque.value_or(std::vector<seam::TRect>{}))
      rects.insert(rects.end(), {r.Left, r.Top, r.Width, r.Height});
    host_shape(id_, rects.data(), opaque ? int(opaque->size()) : -1);
  }
  void SetCursor(seam::TCursor cursor) override {
    host_cursor(id_, cursor == seam::TCursor::crHandPoint);
  }
  void SetIcon(const std::vector<seam::TIconImage>&) override {}
  // The move the window system would run: the window follows the pointer from where it
  // was pressed until it is let go.
  void StartSystemMove() override {
    const seam::TPoint from = pressed_;
    const seam::TRect start = bounds_;
    for (;;) {
      const Event e = Next();
      if (e.kind != kMove && e.kind != kUp) continue;
      bounds_.Left = start.Left + e.x - from.X;
      bounds_.Top = start.Top + e.y - from.Y;
      Place();
      events_.Moved({bounds_.Left, bounds_.Top});
      if (e.kind == kUp) return;
    }
  }
  void ReleaseCapture() override {}
  std::uintptr_t Handle() const override { return std::uintptr_t(id_); }

  void Deliver(const Event& e) {
    const seam::TPoint screen{e.x, e.y}, client{e.x - bounds_.Left, e.y - bounds_.Top};
    const auto button = static_cast<seam::TMouseButton>(e.button);
    if (e.kind == kDown) {
      pressed_ = screen;
      events_.MouseDown(button, screen, client);
    } else if (e.kind == kUp) {
      events_.MouseUp(button, screen, client);
    } else if (e.kind == kMove) {
      events_.MouseMove(screen, client);
    } else if (e.kind == kInvoke) {
      events_.Invoke(std::size_t(e.button));
    } else if (e.kind == kClose) {
      events_.CloseRequest();
    }
    SayParts();
  }

 private:
  void Place() {
    host_place(id_, shown_, bounds_.Left, bounds_.Top, bounds_.Width, bounds_.Height);
  }
  // What a screen reader would find in the window, for the page to mirror: said when it
  // changed, not at each event (a pointer's every move is one).
  void SayParts() {
    if (!shown_) return;
    std::string json = "[";
    for (const seam::AccessibleItem& item : events_.AccessibleItems()) {
      if (json.size() > 1) json += ',';
      const seam::TRect& b = item.bounds;
      json += "{\"name\":" + Json(item.name) + ",\"role\":\"" +
              (item.role == seam::AccessibleItem::Role::kLink ? "link" : "button") +
              "\",\"value\":" + Json(item.value) + ",\"bounds\":[" + std::to_string(b.Left) + "," +
              std::to_string(b.Top) + "," + std::to_string(b.Width) + "," +
              std::to_string(b.Height) + "]}";
    }
    json += ']';
    if (json == said_parts_) return;
    said_parts_ = json;
    host_parts(id_, json.c_str());
  }

  int id_;
  seam::TRect bounds_;
  seam::WindowEvents& events_;
  bool shown_ = false;
  seam::TPoint pressed_{};
  std::string said_parts_;
};

// The shell: what it would have been asked, shown by the page; nothing is started.
class Shell : public seam::Shell {
 public:
  int Open(const seam::ShellRequest& r) override {
    const std::string json = "{\"verb\":" + Json(r.verb) + ",\"file\":" + Json(r.file) +
                             ",\"parameters\":" + Json(r.parameters) +
                             ",\"directory\":" + Json(r.directory) + "}";
    return host_shell(json.c_str());
  }
};

class Platform : public seam::Platform {
 public:
  std::unique_ptr<seam::Window> CreateWindow(const seam::WindowParams& params,
                                             seam::WindowEvents& events) override {
    return std::make_unique<Window>(++last_id_, params, events);
  }
  seam::ScreenMetrics Screen() override {
    int s[3] = {};
    host_screen(s);
    return {s[0], s[1], {0, 0, s[0], s[1]}, s[2]};
  }
  void ApplyStartupShowState(seam::Window&) override {}
  bool WaitAndDispatch() override {
    if (quit_) return false;
    const Event e = Next();
    if (const auto w = windows.find(e.window); w != windows.end()) w->second->Deliver(e);
    return !quit_;
  }
  void Quit() override { quit_ = true; }
  seam::Shell& GetShell() override { return shell_; }
  void ReportError(const std::string& program, const std::string& message) override {
    host_error((program + ": " + message).c_str());
  }

 private:
  int last_id_ = 0;
  bool quit_ = false;
  Shell shell_;
};

}  // namespace
}  // namespace web

namespace seam {

std::unique_ptr<Platform> OpenDefault(const std::string&, std::string&) {
  return std::make_unique<web::Platform>();
}

// In a page the launcher is handed its parts (see WebMain.cpp); it reads none of its own.
std::optional<carried::View> CarriedPart(const char*, std::string& problem) {
  problem = "a launcher in a page is handed its window";
  return std::nullopt;
}

void CarriedRead(const unsigned char*, std::size_t) {}

}  // namespace seam
