// The reference for start-up: the least an Xlib client does for the launcher's first
// frame and grow-in. It decodes the same JPEG with libjpeg, makes the window's
// background from the picture's top-left WxH, shrinks the window to 38 x 19, centres and
// maps it, then grows it by a hundredth of its size a step (at least a pixel) with each
// changed value sent and synced on its own, as the launcher does; it then waits for a
// signal. Usage: grow_ref [JPEG [WxH]]  (the demo's artwork and window by default)
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <vector>

// After <cstdio>: libjpeg's header uses FILE and size_t without including their headers.
#include <jpeglib.h>

int main(int argc, char** argv) {
  const char* file = argc > 1 ? argv[1] : "res/background.jpg";
  int W = 466, H = 293;
  if (argc > 2) std::sscanf(argv[2], "%dx%d", &W, &H);
  FILE* in = std::fopen(file, "rb");
  if (!in) return 1;
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, in);
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_EXT_BGRX;
  jpeg_start_decompress(&cinfo);
  const int pw = int(cinfo.output_width), ph = int(cinfo.output_height);
  std::vector<unsigned char> pixels(std::size_t(pw) * std::size_t(ph) * 4);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = &pixels[std::size_t(cinfo.output_scanline) * std::size_t(pw) * 4];
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  std::fclose(in);

  Display* d = XOpenDisplay(nullptr);
  if (!d) return 1;
  const int s = DefaultScreen(d), sw = DisplayWidth(d, s), sh = DisplayHeight(d, s);
  const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), (sw - W) / 2, (sh - H) / 2,
                                       unsigned(W), unsigned(H), 0, 0, 0);
  const Pixmap background =
      XCreatePixmap(d, w, unsigned(W), unsigned(H), unsigned(DefaultDepth(d, s)));
  XImage* image =
      XCreateImage(d, DefaultVisual(d, s), unsigned(DefaultDepth(d, s)), ZPixmap, 0,
                   reinterpret_cast<char*>(pixels.data()), unsigned(pw), unsigned(ph), 32, pw * 4);
  const GC gc = XCreateGC(d, background, 0, nullptr);
  XPutImage(d, background, gc, image, 0, 0, 0, 0, unsigned(W), unsigned(H));
  XSetWindowBackgroundPixmap(d, w, background);
  const int step_x = W / 100 > 1 ? W / 100 : 1, step_y = H / 100 > 1 ? H / 100 : 1;
  int width = 38, height = 19, left = (sw - width) / 2, top = (sh - height) / 2;
  XResizeWindow(d, w, unsigned(width), unsigned(H));
  XResizeWindow(d, w, unsigned(width), unsigned(height));
  XMoveWindow(d, w, left, (sh - H) / 2);
  XMoveWindow(d, w, left, top);
  XMapWindow(d, w);
  XSync(d, False);
  do {
    const int h = height + step_y < H ? height + step_y : H;
    const int wd = width + step_x < W ? width + step_x : W;
    if (h != height) XResizeWindow(d, w, unsigned(width), unsigned(height = h)), XSync(d, False);
    if (wd != width) XResizeWindow(d, w, unsigned(width = wd), unsigned(height)), XSync(d, False);
    if ((sw - width) / 2 != left) XMoveWindow(d, w, left = (sw - width) / 2, top), XSync(d, False);
    if ((sh - height) / 2 != top) XMoveWindow(d, w, left, top = (sh - height) / 2), XSync(d, False);
  } while (!(width == W && height == H));
  XSelectInput(d, w, StructureNotifyMask);
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);
  }
}
