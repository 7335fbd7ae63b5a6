// The connection to the X server: opening it with a bounded wait, and what the
// launcher says when a request fails or the server goes away.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>

#include "X11Internal.h"

namespace x11 {

bool quiet_errors = false;
bool error_seen = false;

namespace {

std::string display_name;
std::string program = "error";

int OnIoError(Display*) {
  // Xlib ends the process if this returns; say why first, so a lost server is a clear
  // message and an exit code, never a hang. _exit, not exit: Xlib holds the display
  // locked here, and exit would run destructors that call into it again.
  std::fprintf(stderr, "%s: lost the connection to the X server '%s'\n", program.c_str(),
               display_name.c_str());
  std::fflush(stderr);
  _exit(1);
}

int OnError(Display* dpy, XErrorEvent* e) {
  error_seen = true;
  if (quiet_errors) return 0;
  char text[256];
  XGetErrorText(dpy, e->error_code, text, sizeof text);
  std::fprintf(stderr, "%s: X request %d failed: %s\n", program.c_str(), e->request_code, text);
  return 0;
}

// Connecting: the line said when the server does not answer in time, made beforehand
// so that the alarm's handler only writes it, to standard error as it was.
constexpr unsigned kConnectSeconds = 5;
char no_answer_line[512];
std::size_t no_answer_length = 0;
int no_answer_fd = STDERR_FILENO;

void OnConnectTimeout(int) {
  ssize_t ignored = write(no_answer_fd, no_answer_line, no_answer_length);
  (void)ignored;
  _exit(1);
}

// Opens the display. A server that accepts the connection and never answers (a dead
// remote host behind a live port) would block Xlib for ever: after kConnectSeconds
// the launcher says so and ends. The connection library writes a refusing server's
// reason straight to standard error, unprefixed; it is caught here and said in the
// launcher's own line instead.
Display* Connect(const std::string& program, const char* name, std::string& error) {
  const std::string prefix = "cannot open the display '" + std::string(name) + "'";
  const std::string line = program + ": " + prefix + ": the X server did not answer within " +
                           std::to_string(kConnectSeconds) + " seconds\n";
  no_answer_length = std::min(line.size(), sizeof no_answer_line);
  std::memcpy(no_answer_line, line.data(), no_answer_length);

  int caught[2] = {-1, -1};
  const int saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (saved >= 0 && pipe2(caught, O_CLOEXEC | O_NONBLOCK) == 0) {
    no_answer_fd = saved;
    dup2(caught[1], STDERR_FILENO);
  }
  struct sigaction timeout {
  }, old{};
  timeout.sa_handler = OnConnectTimeout;
  sigaction(SIGALRM, &timeout, &old);
  alarm(kConnectSeconds);
  Display* dpy = XOpenDisplay(name);
  alarm(0);
  sigaction(SIGALRM, &old, nullptr);
  std::string said;
  if (caught[0] >= 0) {
    dup2(saved, STDERR_FILENO);
    close(caught[1]);
    char buffer[512];
    ssize_t n;
    while ((n = read(caught[0], buffer, sizeof buffer)) > 0) said.append(buffer, std::size_t(n));
    close(caught[0]);
  }
  if (saved >= 0) close(saved);
  no_answer_fd = STDERR_FILENO;
  // One line: the reason's own line breaks and trailing blanks go.
  for (char& c : said)
    if (c == '\n' || c == '\r') c = ' ';
  while (!said.empty() && (said.back() == ' ' || said.back() == '\0')) said.pop_back();
  if (dpy) {
    if (!said.empty()) std::fprintf(stderr, "%s: %s\n", program.c_str(), said.c_str());
    return dpy;
  }
  error = prefix;
  if (!said.empty()) error += ": the X server refused the connection (" + said + ")";
  return nullptr;
}

}  // namespace

bool AwaitInput(Display* dpy, std::chrono::steady_clock::time_point give_up) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      give_up - std::chrono::steady_clock::now());
  if (left.count() <= 0) return false;
  pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
  return poll(&fd, 1, int(left.count()) + 1) >= 0 || errno == EINTR;
}

}  // namespace x11

namespace seam {

std::unique_ptr<Platform> OpenDefault(const std::string& program, std::string& error) {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) {
    error = "cannot open the display: DISPLAY is not set";
    return nullptr;
  }
  Display* dpy = x11::Connect(program, name, error);
  if (!dpy) return nullptr;
  x11::display_name = name;
  x11::program = program;
  XSetIOErrorHandler(x11::OnIoError);
  XSetErrorHandler(x11::OnError);
  return std::make_unique<x11::X11Platform>(dpy);
}

}  // namespace seam
