// A slow network between X clients and a local X server: accepts connections on TCP
// display 127.0.0.1:N and forwards each to the server's Unix socket, holding every
// chunk of bytes for half the round trip in each direction, in order, as a link with
// that latency does (ssh -X over a WAN is like this). Bandwidth is not limited.
// Prints N once it listens, then runs until killed.
// Usage: delay_proxy ROUND_TRIP_MS SERVER_DISPLAY_NUMBER
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Chunk {
  Clock::time_point due;
  std::string bytes;
};

// One direction of one connection.
struct Pipe {
  int from, to;
  std::deque<Chunk> held;
  bool closed = false;
};

struct Link {
  Pipe up, down;  // client to server, server to client
};

int ConnectServer(int number) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::snprintf(a.sun_path, sizeof a.sun_path, "/tmp/.X11-unix/X%d", number);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: delay_proxy ROUND_TRIP_MS SERVER_DISPLAY_NUMBER\n");
    return 2;
  }
  const auto half = std::chrono::microseconds(std::atoi(argv[1]) * 500);
  const int server = std::atoi(argv[2]);
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  const int one = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  int number = -1;
  // The first display number whose port is free: binding it is what claims it.
  for (int n = 50; n < 200 && number < 0; ++n) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(6000 + n));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) number = n;
  }
  if (number < 0 || listen(listener, 16) != 0) return 1;
  std::printf("%d\n", number);
  std::fflush(stdout);

  std::vector<Link*> links;
  for (;;) {
    std::vector<pollfd> fds{{listener, POLLIN, 0}};
    auto next = Clock::time_point::max();
    for (Link* l : links)
      for (Pipe* p : {&l->up, &l->down}) {
        if (!p->closed) fds.push_back({p->from, POLLIN, 0});
        if (!p->held.empty()) next = std::min(next, p->held.front().due);
      }
    int timeout = -1;
    if (next != Clock::time_point::max())
      timeout = int(std::max<long>(
          0, std::chrono::duration_cast<std::chrono::microseconds>(next - Clock::now()).count() /
                     1000 +
                 1));
    poll(fds.data(), fds.size(), timeout);
    if (fds[0].revents & POLLIN) {
      const int client = accept(listener, nullptr, nullptr);
      const int up = ConnectServer(server);
      if (client >= 0 && up >= 0) {
        setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        links.push_back(new Link{{client, up, {}}, {up, client, {}}});
      } else {
        if (client >= 0) close(client);
        if (up >= 0) close(up);
      }
    }
    const auto now = Clock::now();
    for (std::size_t i = 1; i < fds.size(); ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      for (Link* l : links)
        for (Pipe* p : {&l->up, &l->down})
          if (p->from == fds[i].fd && !p->closed) {
            char buf[65536];
            const ssize_t n = read(p->from, buf, sizeof buf);
            if (n <= 0)
              p->closed = true;
            else
              p->held.push_back({now + half, std::string(buf, std::size_t(n))});
          }
    }
    // Deliver what is due, in order; a connection ends once either side closed and
    // what it sent has gone through.
    for (auto it = links.begin(); it != links.end();) {
      Link* l = *it;
      bool broken = false;
      for (Pipe* p : {&l->up, &l->down})
        while (!p->held.empty() && p->held.front().due <= Clock::now()) {
          const std::string& b = p->held.front().bytes;
          std::size_t sent = 0;
          while (sent < b.size()) {
            const ssize_t n = write(p->to, b.data() + sent, b.size() - sent);
            if (n <= 0) {
              broken = true;
              break;
            }
            sent += std::size_t(n);
          }
          p->held.pop_front();
          if (broken) break;
        }
      const bool done = broken || ((l->up.closed && l->up.held.empty()) ||
                                   (l->down.closed && l->down.held.empty()));
      if (done) {
        close(l->up.from);
        close(l->down.from);
        delete l;
        it = links.erase(it);
      } else {
        ++it;
      }
    }
  }
}
