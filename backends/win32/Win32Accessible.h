// Screen readers on Windows (NVDA, Narrator through the system's proxy, JAWS) read a
// window without a UI Automation provider through MSAA: the window answers
// WM_GETOBJECT with an IAccessible whose children are its hot spots.
#pragma once

// The seam first, as everywhere in this backend: <windows.h> defines macros over some
// of its names.
#include "Seam.h"

#include <windows.h>
#undef CreateWindow

namespace win32 {

// The message a window posts itself to invoke part wParam, outside the COM call.
inline constexpr UINT kInvokeMessage = WM_APP + 0x41;

class AccessibleRoot;

// One window's accessible object, made at the first WM_GETOBJECT. oleacc, ole32 and
// oleaut32 are loaded then, from the system folder only; where they cannot be, the
// window answers as any window does.
class Accessibility {
 public:
  Accessibility(HWND hwnd, seam::WindowEvents& events) : hwnd_(hwnd), events_(events) {}
  ~Accessibility();
  Accessibility(const Accessibility&) = delete;
  Accessibility& operator=(const Accessibility&) = delete;
  // The answer to WM_GETOBJECT for OBJID_CLIENT, or 0 for the default handling.
  LRESULT Answer(WPARAM wp);
  // The part `index` invoked by a screen reader, now that the COM call is over: it
  // does what a click does, and clients hear that it was invoked.
  void Invoke(WPARAM index);

 private:
  HWND hwnd_;
  seam::WindowEvents& events_;
  AccessibleRoot* root_ = nullptr;
  bool failed_ = false;
};

}  // namespace win32
