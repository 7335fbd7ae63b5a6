// Drives a wlroots compositor's pointer as a device would, through the virtual-pointer
// protocol: pointer_do WIDTH HEIGHT COMMAND... with the commands "move X Y" (absolute,
// in the output's pixels), "press B", "release B" (B: 1 left, 2 middle, 3 right),
// "click B" (press and release in one go, back to back) and "sleep MS".
#include <linux/input-event-codes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wayland-client.h>

#include "virtual-pointer-client.h"

static struct zwlr_virtual_pointer_manager_v1* manager;
static struct wl_seat* seat;

static void Global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t version) {
  (void)data;
  (void)version;
  if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
    manager = wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
  else if (strcmp(interface, wl_seat_interface.name) == 0 && !seat)
    seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
}

static void GlobalRemove(void* data, struct wl_registry* registry, uint32_t name) {
  (void)data;
  (void)registry;
  (void)name;
}

static const struct wl_registry_listener kRegistry = {Global, GlobalRemove};

static uint32_t Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  // Milliseconds on the monotonic clock, truncated to 32 bits, so the value wraps; for example 5 s
  // and 250000000 ns give 5250.
  return (uint32_t)(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

static uint32_t Code(const char* button) {
  // Only "3" and "2" select another button; any other text, such as "1", "0" or a word, gives
  // BTN_LEFT.
  return atoi(button) == 3 ? BTN_RIGHT : atoi(button) == 2 ? BTN_MIDDLE : BTN_LEFT;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: pointer_do WIDTH HEIGHT COMMAND...\n");
    return 2;
  }
  struct wl_display* display = wl_display_connect(NULL);
  if (!display) {
    fprintf(stderr, "pointer_do: cannot connect to the Wayland display\n");
    return 1;
  }
  struct wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistry, NULL);
  // Runs Global for every global the compositor advertises, so manager and seat are set, or stay
  // null, before the check below.
  wl_display_roundtrip(display);
  if (!manager) {
    fprintf(stderr, "pointer_do: the compositor offers no virtual pointer\n");
    wl_display_disconnect(display);
    return 1;
  }
  struct zwlr_virtual_pointer_v1* p =
      zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, seat);
  // The output's extent for absolute motion, where a point is taken as x/width and y/height; for
  // example "move 512 384" with 1024 768 lands at the centre.
  const uint32_t width = (uint32_t)atoi(argv[1]), height = (uint32_t)atoi(argv[2]);
  for (int i = 3; i < argc; ++i) {
    // Each command consumes its own arguments, so one that lacks them falls through to the error
    // branch below.
    if (strcmp(argv[i], "move") == 0 && i + 2 < argc) {
      zwlr_virtual_pointer_v1_motion_absolute(p, Now(), (uint32_t)atoi(argv[i + 1]),
                                              (uint32_t)atoi(argv[i + 2]), width, height);
      // frame closes the group, so the compositor applies the motion as one pointer event.
      zwlr_virtual_pointer_v1_frame(p);
      i += 2;
    } else if ((strcmp(argv[i], "press") == 0 || strcmp(argv[i], "release") == 0) && i + 1 < argc) {
      zwlr_virtual_pointer_v1_button(p, Now(), Code(argv[i + 1]),
                                     strcmp(argv[i], "press") == 0
                                         ? WL_POINTER_BUTTON_STATE_PRESSED
                                         : WL_POINTER_BUTTON_STATE_RELEASED);
      zwlr_virtual_pointer_v1_frame(p);
      ++i;
    } else if (strcmp(argv[i], "click") == 0 && i + 1 < argc) {
      zwlr_virtual_pointer_v1_button(p, Now(), Code(argv[i + 1]), WL_POINTER_BUTTON_STATE_PRESSED);
      zwlr_virtual_pointer_v1_frame(p);
      zwlr_virtual_pointer_v1_button(p, Now(), Code(argv[i + 1]), WL_POINTER_BUTTON_STATE_RELEASED);
      zwlr_virtual_pointer_v1_frame(p);
      ++i;
    } else if (strcmp(argv[i], "sleep") == 0 && i + 1 < argc) {
      // Requests are buffered on the client side; the roundtrip sends them and waits until the
      // compositor has handled them, so the pause comes after the earlier commands took effect.
      wl_display_roundtrip(display);
      struct timespec t = {0, atoi(argv[i + 1]) * 1000000L};
      // nanosleep needs tv_nsec below one second, so whole seconds move into tv_sec; for example
      // 1500 ms becomes 1 s and 500000000 ns.
      while (t.tv_nsec >= 1000000000L) {
        t.tv_sec++;
        t.tv_nsec -= 1000000000L;
      }
      nanosleep(&t, NULL);
      ++i;
    } else {
      fprintf(stderr, "pointer_do: cannot read '%s'\n", argv[i]);
      return 2;
    }
  }
  // Makes sure the compositor has received every pointer event before the pointer is destroyed.
  wl_display_roundtrip(display);
  zwlr_virtual_pointer_v1_destroy(p);
  zwlr_virtual_pointer_manager_v1_destroy(manager);
  if (seat) wl_seat_destroy(seat);
  wl_registry_destroy(registry);
  // Sends the destroy requests before the connection closes.
  wl_display_roundtrip(display);
  wl_display_disconnect(display);
  return 0;
}
