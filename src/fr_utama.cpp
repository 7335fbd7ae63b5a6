#include "fr_utama.h"

#include <algorithm>

#include "WinApi.h"

using namespace vcl;

Tfrm_utama* frm_utama = nullptr;

namespace {

// Centres the launcher on the primary screen; a window wider or taller than the
// screen gets a negative position, rounded toward zero, and is not clamped.
void CentreOnScreen() {
  frm_utama->Left = Div(Screen->Width() - frm_utama->Width, 2);
  frm_utama->Top = Div(Screen->Height() - frm_utama->Height, 2);
}

}  // namespace

// Grows the launcher in from a 38 x 19 rectangle at the screen's centre to its designed
// size, a fixed step per round, before anything else happens. A step is a hundredth of
// the target and at least one pixel: a layout scaled below 100 pixels still arrives.
void Tfrm_utama::FormCreate(TObject*) {
  const int W = frm_utama->Width;
  const int H = frm_utama->Height;
  if (DragBandScales) {
    // A publisher's band is rows of their layout, so it scales with the window, at
    // start-up and whenever the window is laid out again for another density.
    ScaleDragBand();
    OnAfterMonitorDpiChanged = [this](vcl::TObject*, int, int) { ScaleDragBand(); };
  }
  const int step_x = std::max(1, W / 100);
  const int step_y = std::max(1, H / 100);
  frm_utama->Width = 38;
  frm_utama->Height = 19;
  CentreOnScreen();
  frm_utama->Show();
  do {
    const int new_height = frm_utama->Height + step_y;
    frm_utama->Height = H > new_height ? new_height : H;
    const int new_width = frm_utama->Width + step_x;
    frm_utama->Width = W > new_width ? new_width : W;
    CentreOnScreen();
  } while (!(frm_utama->Width == W && frm_utama->Height == H));
}

// The band's rows at the window's laid-out height (before the grow-in, or after a
// relayout).
void Tfrm_utama::ScaleDragBand() {
  drag_band_ = MulDiv(DragBand, Height, Description.Form.ClientHeight);
}

namespace {

bool RunTarget(winapi::HWND owner, const TImage& spot) {
  return winapi::ShellExecuteA(owner, "open", spot.Target.c_str(), spot.Parameters.c_str(), "",
                               winapi::SW_SHOWNORMAL) > 32;
}

}  // namespace

void Tfrm_utama::HotSpotRunClick(TObject* Sender) {
  RunTarget(Handle(), *static_cast<TImage*>(Sender));
}

void Tfrm_utama::HotSpotRunThenExitClick(TObject* Sender) {
  if (RunTarget(Handle(), *static_cast<TImage*>(Sender))) Close();
}

void Tfrm_utama::HotSpotOpenedThenExitClick(TObject* Sender) {
  if (static_cast<TsuiURLLabel*>(Sender)->Opened()) Close();
}

void Tfrm_utama::Image_closeClick(TObject*) {
  Close();
}

// Any button pressed on the background hands the window to the system's move.
void Tfrm_utama::Image1MouseDown(TObject*, TMouseButton, TShiftState, int, int) {
  winapi::ReleaseCapture();
  winapi::SendMessageA(Handle(), winapi::WM_SYSCOMMAND, 0xF012, 0);
}

// The top rows are the drag band (40 in the demo's layout): they answer as a caption.
void Tfrm_utama::WMNCHitTest(TWMNCHitTest& Message) {
  TForm::WMNCHitTest(Message);
  if (Message.Result == HTCLIENT && Message.YPos < Top + drag_band_) Message.Result = HTCAPTION;
}
