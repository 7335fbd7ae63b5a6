/*
 * Implements the recording fake window system. Every native call a Window, Shell or Platform
 * receives is added as a text line to the Platform's shared Log, and the window also keeps the
 * last state it was given so tests can read it back. Test-side input turns client points into
 * screen points from the window's current bounds, then calls the program's WindowEvents directly.
 * WaitAndDispatch runs queued closures one at a time until Quit is called or the queue is empty.
 * PrepareDefault parks a platform that OpenDefault later hands over once.
 */
#include "Fake.h"

#include <cstdio>
#include <string>

namespace fake {
namespace {

// Held here until OpenDefault moves it out; a second OpenDefault without another PrepareDefault
// gets the error.
std::unique_ptr<Platform> prepared;

std::string Text(const std::optional<std::string>& s) {
  // A present text is shown quoted, so an empty string reads "" and stays distinct from an unset
  // one, which reads absent.
  return s ? '"' + *s + '"' : "absent";
}

}  // namespace

std::vector<std::string> Log::Since(std::size_t from, const std::string& prefix) const {
  std::vector<std::string> out;
  // A `from` at or past the end of the calls gives an empty list.
  for (std::size_t i = from; i < calls.size(); ++i)
    if (calls[i].compare(0, prefix.size(), prefix) == 0) out.push_back(calls[i]);
  return out;
}

void Platform::ReportError(const std::string& program, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", program.c_str(), message.c_str());
  log.Add("ReportError " + program + ": " + message);
}

void Platform::ApplyStartupShowState(seam::Window& main) {
  // `main` must be a fake::Window made by this platform, since the downcast is not checked.
  log.Add("ApplyStartupShowState " + static_cast<Window&>(main).name());
}

void Window::SetLeft(int v) {
  bounds_.Left = v;
  log_.Add(name_ + ".SetLeft " + std::to_string(v));
}
void Window::SetTop(int v) {
  bounds_.Top = v;
  log_.Add(name_ + ".SetTop " + std::to_string(v));
}
void Window::SetWidth(int v) {
  bounds_.Width = v;
  log_.Add(name_ + ".SetWidth " + std::to_string(v));
}
void Window::SetHeight(int v) {
  bounds_.Height = v;
  log_.Add(name_ + ".SetHeight " + std::to_string(v));
}
void Window::Show() {
  visible_ = true;
  log_.Add(name_ + ".Show");
}
void Window::Hide() {
  visible_ = false;
  log_.Add(name_ + ".Hide");
}
void Window::Present(const seam::TBitmap& frame) {
  frame_ = frame;
  log_.Add(name_ + ".Present " + std::to_string(frame.Width) + "x" + std::to_string(frame.Height));
}
void Window::SetColorKey(seam::TColor, const std::optional<std::vector<seam::TRect>>& opaque) {
  shape_ = opaque;
  // Marks that SetColorKey was called at all, which an unset shape alone cannot show.
  shape_set_ = true;
  log_.Add(name_ + ".SetColorKey " + (opaque ? std::to_string(opaque->size()) + " rects" : "none"));
}
void Window::SetCursor(seam::TCursor c) {
  cursor_ = c;
  log_.Add(name_ + ".SetCursor " + (c == seam::TCursor::crHandPoint ? "crHandPoint" : "crDefault"));
}
void Window::SetIcon(const std::vector<seam::TIconImage>& images) {
  icon_ = images;
  log_.Add(name_ + ".SetIcon " + std::to_string(images.size()));
}
void Window::StartSystemMove() {
  log_.Add(name_ + ".StartSystemMove");
}
void Window::ReleaseCapture() {
  log_.Add(name_ + ".ReleaseCapture");
}

void Window::Press(seam::TMouseButton b, seam::TPoint client) {
  // A press at client (5,7) in a window at (100,200) reports screen point (105,207).
  events_.MouseDown(b, Screen(client), client);
}
void Window::Release(seam::TMouseButton b, seam::TPoint client) {
  events_.MouseUp(b, Screen(client), client);
}
void Window::Click(seam::TPoint client) {
  Press(seam::TMouseButton::mbLeft, client);
  Release(seam::TMouseButton::mbLeft, client);
}
void Window::Move(seam::TPoint client) {
  events_.MouseMove(Screen(client), client);
}
void Window::MovedBySystem(seam::TPoint to) {
  // Only the stored position changes and no call is logged, since the system made the move; then
  // the program hears Moved.
  bounds_.Left = to.X;
  bounds_.Top = to.Y;
  events_.Moved(to);
}

int Shell::Open(const seam::ShellRequest& r) {
  requests.push_back(r);
  log_.Add("Shell.Open owner=" + std::to_string(r.owner) + " verb=" + Text(r.verb) +
           " file=" + Text(r.file) + " parameters=" + Text(r.parameters) +
           " directory=" + Text(r.directory) + " show=" + std::to_string(r.show_command));
  // 42 unless a test sets another result.
  return result;
}

std::unique_ptr<seam::Window> Platform::CreateWindow(const seam::WindowParams& p,
                                                     seam::WindowEvents& events) {
  auto w = std::make_unique<Window>(log, p, events, next_handle_++);
  // Keyed by class name, so a later window with the same class name replaces the earlier one in
  // Find.
  windows_[p.class_name] = w.get();
  log.Add("Create " + p.class_name + " " + std::to_string(p.bounds.Left) + "," +
          std::to_string(p.bounds.Top) + " " + std::to_string(p.bounds.Width) + "x" +
          std::to_string(p.bounds.Height) + " title=" + p.title);
  return w;
}

seam::ScreenMetrics Platform::Screen() {
  ++screen_reads;
  return metrics;
}

bool Platform::WaitAndDispatch() {
  // After Quit, nothing more runs, even while events are still queued.
  if (quitting_ || events.empty()) return false;
  // Taken off the queue before it runs, so the event can queue further events without running
  // again itself.
  auto next = std::move(events.front());
  events.pop_front();
  next();
  return true;
}

Window* Platform::Find(const std::string& name) const {
  auto it = windows_.find(name);
  return it == windows_.end() ? nullptr : it->second;
}

void PrepareDefault(std::unique_ptr<Platform> platform) {
  prepared = std::move(platform);
}

}  // namespace fake

namespace seam {

std::unique_ptr<Platform> OpenDefault(const std::string&, std::string& error) {
  if (!fake::prepared) {
    error = "no fake window system was prepared";
    return nullptr;
  }
  return std::move(fake::prepared);
}

}  // namespace seam
