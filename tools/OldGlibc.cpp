// The kit's builder runs on glibc 2.17 and later. glibc 2.29 gave pow (which libpng
// calls for gamma) a new version; built on a newer glibc, the program would then need
// 2.29. Linked with --wrap=pow, every call reaches the first version of pow instead,
// which every glibc for x86_64 keeps.
#include <cmath>  // defines __GLIBC__ where it is glibc

#if defined(__x86_64__) && defined(__GLIBC__)
extern "C" double setup_first_pow(double x, double y);
__asm__(".symver setup_first_pow,pow@GLIBC_2.2.5");
extern "C" double __wrap_pow(double x, double y) {
  return setup_first_pow(x, y);
}
#endif
