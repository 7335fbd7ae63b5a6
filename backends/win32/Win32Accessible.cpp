#include "Win32Accessible.h"

#include <ole2.h>
#include <oleacc.h>

#include <string>
#include <vector>

#include "Win32Process.h"

namespace win32 {
namespace {

using seam::AccessibleItem;

// Raised when a part was invoked (from Windows 8 on; older clients pass it over).
constexpr DWORD kEventObjectInvoked = 0x8013;

// The calls this needs from oleacc, ole32 and oleaut32, none of them a known DLL: each
// is loaded by its full path in the system folder, once, at the first request.
struct Calls {
  LRESULT(WINAPI* lresult_from_object)(REFIID, WPARAM, LPUNKNOWN) = nullptr;
  HRESULT(WINAPI* create_std_accessible_object)(HWND, LONG, REFIID, void**) = nullptr;
  HRESULT(WINAPI* co_initialize)(LPVOID) = nullptr;
  BSTR(WINAPI* sys_alloc_string)(const OLECHAR*) = nullptr;
};

template <class F>
bool Find(HMODULE module, const char* name, F& f) {
  if (module) f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  return f != nullptr;
}

const Calls* LoadCalls() {
  static Calls calls;
  static int state = 0;  // 0 not tried, 1 loaded, 2 failed
  if (state == 0) {
    // In the order they import each other: oleacc's imports are then found loaded,
    // never looked for beside the program.
    const HMODULE ole32 = LoadSystemLibrary("ole32.dll");
    const HMODULE oleaut32 = LoadSystemLibrary("oleaut32.dll");
    const HMODULE oleacc = LoadSystemLibrary("oleacc.dll");
    const bool ok = Find(oleacc, "LresultFromObject", calls.lresult_from_object) &&
                    Find(oleacc, "CreateStdAccessibleObject", calls.create_std_accessible_object) &&
                    Find(ole32, "CoInitialize", calls.co_initialize) &&
                    Find(oleaut32, "SysAllocString", calls.sys_alloc_string);
    // COM on this, the window's thread: the calls of clients in other processes then
    // arrive through its message loop, one at a time, between other messages.
    state = ok && SUCCEEDED(calls.co_initialize(nullptr)) ? 1 : 2;
  }
  return state == 1 ? &calls : nullptr;
}

}  // namespace

// The window's client area as MSAA sees it: the system's own object for the window
// itself (its name is the title, its parent and frame the system's), and one simple
// child per part, numbered from 1 in the parts' order.
class AccessibleRoot final : public IAccessible {
 public:
  AccessibleRoot(HWND hwnd, seam::WindowEvents& events, const Calls& calls, IAccessible* standard)
      : hwnd_(hwnd), events_(&events), calls_(calls), standard_(standard) {}
  // The window is going: the object may live on in a client, answering nothing.
  void Detach() {
    events_ = nullptr;
    if (standard_) standard_->Release();
    standard_ = nullptr;
  }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IDispatch) || iid == __uuidof(IAccessible)) {
      *out = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  // IDispatch: clients of this object call it through its vtable.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
    if (n) *n = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    return E_NOTIMPL;
  }

  // IAccessible
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    if (!standard_) return CO_E_OBJNOTCONNECTED;
    return standard_->get_accParent(parent);
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
    if (!count) return E_POINTER;
    *count = long(Items().size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    const auto items = Items();
    return Part(child, items) ? S_FALSE : E_INVALIDARG;  // simple children: no object
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    return Text(child, name, &IAccessible::get_accName,
                [](const AccessibleItem& i) { return i.name; });
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    return Text(child, value, &IAccessible::get_accValue,
                [](const AccessibleItem& i) { return i.value; });
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override {
    return Text(child, text, &IAccessible::get_accDescription,
                [](const AccessibleItem&) { return std::string(); });
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* text) override {
    return Text(child, text, &IAccessible::get_accHelp,
                [](const AccessibleItem&) { return std::string(); });
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* text) override {
    return Text(child, text, &IAccessible::get_accKeyboardShortcut,
                [](const AccessibleItem&) { return std::string(); });
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* text) override {
    return Text(child, text, &IAccessible::get_accDefaultAction, [](const AccessibleItem& i) {
      return std::string(i.role == AccessibleItem::Role::kLink ? "Jump" : "Press");
    });
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
    const auto items = Items();
    if (IsSelf(child)) {
      if (!standard_) return CO_E_OBJNOTCONNECTED;
      return standard_->get_accHelpTopic(file, child, topic);
    }
    if (file) *file = nullptr;
    if (topic) *topic = 0;
    return Part(child, items) ? S_FALSE : E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    return Number(child, role, &IAccessible::get_accRole, [](const AccessibleItem& i) {
      return long(i.role == AccessibleItem::Role::kLink ? ROLE_SYSTEM_LINK
                                                        : ROLE_SYSTEM_PUSHBUTTON);
    });
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    return Number(child, state, &IAccessible::get_accState, [](const AccessibleItem& i) {
      return long(STATE_SYSTEM_FOCUSABLE |
                  (i.role == AccessibleItem::Role::kLink ? STATE_SYSTEM_LINKED : 0));
    });
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
    if (!standard_) return CO_E_OBJNOTCONNECTED;
    return standard_->get_accFocus(focus);
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
    if (!standard_) return CO_E_OBJNOTCONNECTED;
    return standard_->get_accSelection(selection);
  }
  HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
    if (IsSelf(child)) {
      if (!standard_) return CO_E_OBJNOTCONNECTED;
      return standard_->accSelect(flags, child);
    }
    return DISP_E_MEMBERNOTFOUND;  // a part takes no focus of its own: no keys act here
  }
  HRESULT STDMETHODCALLTYPE accLocation(long* x, long* y, long* w, long* h,
                                        VARIANT child) override {
    if (!x || !y || !w || !h) return E_POINTER;
    const auto items = Items();
    if (IsSelf(child)) {
      if (!standard_) return CO_E_OBJNOTCONNECTED;
      return standard_->accLocation(x, y, w, h, child);
    }
    const AccessibleItem* i = Part(child, items);
    if (!i) return E_INVALIDARG;
    // Client pixels to screen pixels, wherever the window stands now.
    POINT at{i->bounds.Left, i->bounds.Top};
    ClientToScreen(hwnd_, &at);
    *x = at.x;
    *y = at.y;
    *w = i->bounds.Width;
    *h = i->bounds.Height;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
    if (!end) return E_POINTER;
    Empty(end);
    const auto items = Items();
    const long n = long(items.size());
    long to = 0;
    if (IsSelf(start)) {
      if (direction == NAVDIR_FIRSTCHILD) {
        to = n ? 1 : 0;
      } else if (direction == NAVDIR_LASTCHILD) {
        to = n;
      } else {
        if (!standard_) return CO_E_OBJNOTCONNECTED;
        return standard_->accNavigate(direction, start, end);
      }
    } else {
      if (!Part(start, items)) return E_INVALIDARG;
      const long from = start.lVal;
      if (direction == NAVDIR_NEXT || direction == NAVDIR_DOWN || direction == NAVDIR_RIGHT)
        to = from < n ? from + 1 : 0;
      else if (direction == NAVDIR_PREVIOUS || direction == NAVDIR_UP || direction == NAVDIR_LEFT)
        to = from - 1;
      else
        return E_INVALIDARG;
    }
    if (to <= 0) return S_FALSE;
    end->vt = VT_I4;
    end->lVal = to;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* out) override {
    if (!out) return E_POINTER;
    Empty(out);
    const auto items = Items();
    POINT p{x, y};
    ScreenToClient(hwnd_, &p);
    // Later parts lie on top, as they take the mouse first.
    for (std::size_t k = items.size(); k-- > 0;)
      if (items[k].bounds.Contains({int(p.x), int(p.y)})) {
        out->vt = VT_I4;
        out->lVal = long(k + 1);
        return S_OK;
      }
    if (!standard_) return CO_E_OBJNOTCONNECTED;
    return standard_->accHitTest(x, y, out);
  }
  // The click is posted, never made inside this call: the client's call returns first,
  // and the launcher acts from its own message loop, as on a click of the mouse.
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    const auto items = Items();
    if (IsSelf(child)) return DISP_E_MEMBERNOTFOUND;
    if (!Part(child, items)) return E_INVALIDARG;
    if (!PostMessageW(hwnd_, kInvokeMessage, WPARAM(child.lVal - 1), 0)) return E_FAIL;
    NotifyWinEvent(kEventObjectInvoked, hwnd_, OBJID_CLIENT, child.lVal);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

 private:
  ~AccessibleRoot() { Detach(); }

  // The parts as the window has them now; none where they cannot be had. Nothing thrown
  // may leave a method that the system calls.
  std::vector<AccessibleItem> Items() const {
    try {
      return events_ ? events_->AccessibleItems() : std::vector<AccessibleItem>();
    } catch (...) {
      return {};
    }
  }
  static bool IsSelf(const VARIANT& v) { return v.vt == VT_I4 && v.lVal == CHILDID_SELF; }
  static const AccessibleItem* Part(const VARIANT& v, const std::vector<AccessibleItem>& items) {
    if (v.vt != VT_I4 || v.lVal < 1 || std::size_t(v.lVal) > items.size()) return nullptr;
    return &items[std::size_t(v.lVal) - 1];
  }
  static void Empty(VARIANT* v) {
    v->vt = VT_EMPTY;
    v->lVal = 0;
  }

  // The answer of the window itself (the system's object) or of part `child`, which
  // `answer` gives; `out` is emptied first.
  template <class Out, class Answer>
  HRESULT ForPart(VARIANT child, Out* out,
                  HRESULT (STDMETHODCALLTYPE IAccessible::*of_window)(VARIANT, Out*),
                  Answer answer) {
    if (!out) return E_POINTER;
    const auto items = Items();
    if (IsSelf(child)) {
      if (!standard_) return CO_E_OBJNOTCONNECTED;
      return (standard_->*of_window)(child, out);
    }
    const AccessibleItem* i = Part(child, items);
    return i ? answer(*i) : E_INVALIDARG;
  }

  template <class Get>
  HRESULT Text(VARIANT child, BSTR* out,
               HRESULT (STDMETHODCALLTYPE IAccessible::*of_window)(VARIANT, BSTR*), Get get) {
    if (out) *out = nullptr;
    return ForPart(child, out, of_window, [&](const AccessibleItem& i) -> HRESULT {
      try {
        const std::string text = get(i);
        if (text.empty()) return S_FALSE;
        *out = calls_.sys_alloc_string(Wide(text).c_str());
      } catch (...) {
        *out = nullptr;
      }
      return *out ? S_OK : E_OUTOFMEMORY;
    });
  }

  template <class Get>
  HRESULT Number(VARIANT child, VARIANT* out,
                 HRESULT (STDMETHODCALLTYPE IAccessible::*of_window)(VARIANT, VARIANT*), Get get) {
    if (out) Empty(out);
    return ForPart(child, out, of_window, [&](const AccessibleItem& i) -> HRESULT {
      out->vt = VT_I4;
      out->lVal = get(i);
      return S_OK;
    });
  }

  ULONG refs_ = 1;
  HWND hwnd_;
  seam::WindowEvents* events_;
  const Calls& calls_;
  IAccessible* standard_;
};

Accessibility::~Accessibility() {
  if (!root_) return;
  root_->Detach();
  root_->Release();
}

LRESULT Accessibility::Answer(WPARAM wp) {
  if (failed_) return 0;
  if (!root_) {
    const Calls* calls = LoadCalls();
    IAccessible* standard = nullptr;
    if (!calls ||
        FAILED(calls->create_std_accessible_object(hwnd_, OBJID_CLIENT, __uuidof(IAccessible),
                                                   reinterpret_cast<void**>(&standard)))) {
      failed_ = true;
      return 0;
    }
    root_ = new AccessibleRoot(hwnd_, events_, *calls, standard);
  }
  const LRESULT r = LoadCalls()->lresult_from_object(__uuidof(IAccessible), wp, root_);
  return r > 0 ? r : 0;
}

void Accessibility::Invoke(WPARAM index) {
  events_.Invoke(std::size_t(index));
}

}  // namespace win32
