// A screen reader's view of the launcher under Wine, from another process: reads the
// launcher window's accessible object through MSAA, as NVDA does, and invokes its parts.
//   msaa_client list      one line for the window, then one per part:
//                         "window name=NAME children=N first=F last=L"
//                         "part ID name=NAME role=R state=S at=X,Y,W,H action=A value=V
//                          hit=H next=N"
//   msaa_client invoke ID the part's default action; 0 when it was accepted
//   msaa_client dpi N     tells the launcher window it now stands on a monitor of N
//                         pixels per inch, as Windows does when it is dragged to one
//                         (with no suggested place: a pointer cannot cross processes)
#include <windows.h>

#include <ole2.h>
#include <oleacc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string Utf8(BSTR b) {
  if (!b) return "";
  const int n = WideCharToMultiByte(CP_UTF8, 0, b, -1, nullptr, 0, nullptr, nullptr);
  std::string out(std::size_t(n > 1 ? n - 1 : 0), '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, b, -1, &out[0], n, nullptr, nullptr);
  SysFreeString(b);
  return out;
}

VARIANT Child(long id) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = id;
  return v;
}

long Id(const VARIANT& v) {
  return v.vt == VT_I4 ? v.lVal : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  CoInitialize(nullptr);
  HWND w = FindWindowA("frm_utama", nullptr);
  if (!w) return 3;
  if (std::strcmp(argv[1], "dpi") == 0 && argc == 3) {
    const WORD dpi = WORD(std::atoi(argv[2]));
    return PostMessageA(w, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), 0) ? 0 : 6;
  }
  IAccessible* acc = nullptr;
  if (FAILED(AccessibleObjectFromWindow(w, OBJID_CLIENT, __uuidof(IAccessible),
                                        reinterpret_cast<void**>(&acc))) ||
      !acc)
    return 4;
  if (std::strcmp(argv[1], "invoke") == 0 && argc == 3) {
    const HRESULT hr = acc->accDoDefaultAction(Child(std::atol(argv[2])));
    acc->Release();
    return hr == S_OK ? 0 : 5;
  }
  if (std::strcmp(argv[1], "list") != 0) return 2;
  long count = 0;
  acc->get_accChildCount(&count);
  BSTR name = nullptr;
  acc->get_accName(Child(CHILDID_SELF), &name);
  VARIANT first, last;
  VariantInit(&first);
  VariantInit(&last);
  acc->accNavigate(NAVDIR_FIRSTCHILD, Child(CHILDID_SELF), &first);
  acc->accNavigate(NAVDIR_LASTCHILD, Child(CHILDID_SELF), &last);
  std::printf("window name=%s children=%ld first=%ld last=%ld\n", Utf8(name).c_str(), count,
              Id(first), Id(last));
  for (long id = 1; id <= count; ++id) {
    BSTR n = nullptr, action = nullptr, value = nullptr;
    acc->get_accName(Child(id), &n);
    acc->get_accDefaultAction(Child(id), &action);
    acc->get_accValue(Child(id), &value);
    VARIANT role, state, hit, next;
    VariantInit(&role);
    VariantInit(&state);
    VariantInit(&hit);
    VariantInit(&next);
    acc->get_accRole(Child(id), &role);
    acc->get_accState(Child(id), &state);
    long x = 0, y = 0, cx = 0, cy = 0;
    acc->accLocation(&x, &y, &cx, &cy, Child(id));
    acc->accHitTest(x + cx / 2, y + cy / 2, &hit);
    acc->accNavigate(NAVDIR_NEXT, Child(id), &next);
    const std::string n8 = Utf8(n), a8 = Utf8(action), v8 = Utf8(value);
    std::printf(
        "part %ld name=%s role=%ld state=0x%lx at=%ld,%ld,%ld,%ld action=%s value=%s "
        "hit=%ld next=%ld\n",
        id, n8.c_str(), Id(role), static_cast<unsigned long>(Id(state)), x, y, cx, cy, a8.c_str(),
        v8.c_str(), Id(hit), Id(next));
  }
  acc->Release();
  std::fflush(stdout);
  return 0;
}
