#include "Forms.h"

#include <algorithm>
#include <cassert>
#include <cstdio>

#include "Graphics.h"
#include "Text.h"
#include "WinApi.h"

namespace vcl {

namespace {
TApplication default_application;
TScreen default_screen;
}  // namespace

TApplication* Application = &default_application;
TScreen* Screen = &default_screen;

int TScreen::Width() const {
  return Application->Platform().Screen().width;
}
int TScreen::Height() const {
  return Application->Platform().Screen().height;
}
int TScreen::PixelsPerInch() const {
  return Application->Platform().Screen().pixels_per_inch;
}

// --- controls ----------------------------------------------------------------------

TRect TControl::BoundsRect() const {
  if (Align == alClient) return {0, 0, Parent->ClientWidth(), Parent->ClientHeight()};
  return {Left, Top, Width, Height};
}

void TControl::ChangeScale(int m, int d) {
  const int left = MulDiv(Left, m, d), top = MulDiv(Top, m, d);
  Width = MulDiv(Left + Width, m, d) - left;
  Height = MulDiv(Top + Height, m, d) - top;
  Left = left;
  Top = top;
}

void TControl::ResetScale(TRect designed) {
  Left = designed.Left;
  Top = designed.Top;
  Width = designed.Width;
  Height = designed.Height;
}

void TControl::Paint(TBitmap&, TRect) {}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TImage::ChangeScale(int m, int d) {
  TControl::ChangeScale(m, d);
  scale_m_ *= m;
  scale_d_ *= d;
}

void TImage::ResetScale(TRect designed) {
  TControl::ResetScale(designed);
  scale_m_ = 1;
  scale_d_ = 1;
}

// The bitmap drawn at the current scale: the picture, the picture at twice the size at
// exactly 2, or either resampled into `scaled`. `graphic` is left naming the picture
// drawn from (its holes are drawn too).
const TBitmap* TImage::Source(TBitmap& scaled, TGraphic*& graphic) {
  graphic = Picture.Graphic();
  if (!graphic) return nullptr;
  // A scaled layout scales its picture by the same factor, so what is painted stays
  // under the controls laid over it. Above 1 the picture at twice the size is reduced
  // to the scale (at exactly 2, drawn pixel for pixel): sharper than the picture
  // enlarged, and the picture itself is then never decoded.
  if (scale_m_ > scale_d_ && Picture2x.Graphic()) {
    graphic = Picture2x.Graphic();
    const TBitmap& dense = graphic->Bitmap();
    const int w = std::max(1, MulDiv(dense.Width, scale_m_, 2 * scale_d_));
    const int h = std::max(1, MulDiv(dense.Height, scale_m_, 2 * scale_d_));
    if (w == dense.Width && h == dense.Height) return &dense;
    scaled = Resample(dense, w, h);
    return &scaled;
  }
  const TBitmap* source = &graphic->Bitmap();  // throws on damaged data
  if (scale_m_ != scale_d_) {
    scaled = Resample(*source, std::max(1, MulDiv(source->Width, scale_m_, scale_d_)),
                      std::max(1, MulDiv(source->Height, scale_m_, scale_d_)));
    return &scaled;
  }
  return source;
}

void TImage::Paint(TBitmap& canvas, TRect r) {
  TBitmap scaled;
  TGraphic* graphic = nullptr;
  const TBitmap* source = Source(scaled, graphic);
  if (!source) return;
  Draw(*source, *graphic, canvas, r);
}

void TImage::PaintFirst(TBitmap& canvas, TRect r, TColor fill) {
  TBitmap scaled;
  TGraphic* graphic = nullptr;
  const TBitmap* source = Source(scaled, graphic);
  // A picture that fills the whole frame from its top left, with no pixel left to see
  // through or to shade off the key, is the frame: its rows are put in place as they
  // are, with nothing cleared first that they would overwrite.
  if (source && r.Left == 0 && r.Top == 0 && r.Width >= canvas.Width && r.Height >= canvas.Height &&
      source->Width >= canvas.Width && source->Height >= canvas.Height &&
      DrawnAsItStands(*source, *graphic)) {
    canvas.Pixels.reserve(std::size_t(canvas.Width) * canvas.Height);
    for (int y = 0; y < canvas.Height; ++y) {
      const auto row = source->Pixels.begin() + std::ptrdiff_t(y) * source->Width;
      canvas.Pixels.insert(canvas.Pixels.end(), row, row + canvas.Width);
    }
    return;
  }
  canvas.Pixels.assign(std::size_t(canvas.Width) * canvas.Height, fill);
  if (source) Draw(*source, *graphic, canvas, r);
}

// Whether every pixel of `source` is drawn as it is: none is left out to see through,
// and none is shaded off the key because the picture's holes come from a mask.
bool TImage::DrawnAsItStands(const TBitmap& source, const TGraphic& graphic) const {
  return !(Transparent && !source.Transparent.empty()) &&
         !(graphic.HasMask() && Parent->TransparentColor);
}

void TImage::Draw(const TBitmap& source, const TGraphic& graphic, TBitmap& canvas, TRect r) const {
  const bool exact_holes = graphic.HasMask() && Parent->TransparentColor;
  const bool see_through = Transparent && !source.Transparent.empty();
  const TColor key = Parent->TransparentColorValue;
  const int w = std::min({r.Width, source.Width, canvas.Width - r.Left});
  const int h = std::min({r.Height, source.Height, canvas.Height - r.Top});
  const int x0 = std::max(0, -r.Left);
  const bool as_it_stands = DrawnAsItStands(source, graphic);
  for (int y = std::max(0, -r.Top); y < h; ++y) {
    const std::size_t from = std::size_t(y) * source.Width;
    TColor* to = &canvas.Pixels[std::size_t(r.Top + y) * canvas.Width + r.Left];
    if (as_it_stands) {
      // By rows: most pictures have no pixel that needs a second look.
      std::copy(source.Pixels.begin() + std::ptrdiff_t(from + x0),
                source.Pixels.begin() + std::ptrdiff_t(from + w), to + x0);
      continue;
    }
    for (int x = x0; x < w; ++x) {
      if (see_through && source.Transparent[from + x]) continue;
      TColor c = source.Pixels[from + x];
      // A picture whose holes come from its mask has those holes alone: a shown pixel
      // that happens to be the form's key colour is drawn a shade off it.
      if (exact_holes && c == key) c ^= 1;
      to[x] = c;
    }
  }
}

// --- forms ---------------------------------------------------------------------------

TForm::TForm(TComponent*) {}

TForm::~TForm() = default;

std::uintptr_t TForm::Handle() const {
  return window_ ? window_->Handle() : 0;
}

void TForm::ApplySettings(const TFormSettings& s) {
  assert(s.BorderStyle == bsNone && "this framework makes frameless windows only");
  Name = s.Name;
  left_ = s.Left;
  top_ = s.Top;
  width_ = s.ClientWidth;  // frameless: outer size equals client size
  height_ = s.ClientHeight;
  Color = s.Color;
  TransparentColor = s.TransparentColor;
  TransparentColorValue = s.TransparentColorValue;
  Font = s.Font;
  Position = s.Position;
  pixels_per_inch_ = s.PixelsPerInch;
  text_height_ = s.TextHeight;
  // An icon the build did not carry (Windows takes it from the executable's resources)
  // is not decoded; the window is still told to show one.
  has_icon_ = s.Icon != nullptr;
  if (s.Icon && s.Icon->Size) icon_ = ReadIcon(*s.Icon);
}

void TForm::ScaleTo(int screen_ppi) {
  screen_pixels_per_inch_ = screen_ppi;
  width_ = unscaled_width_;
  height_ = unscaled_height_;
  Font.Height = unscaled_font_height_;
  for (std::size_t i = 0; i < controls_.size(); ++i) controls_[i]->ResetScale(unscaled_bounds_[i]);
  if (screen_ppi == pixels_per_inch_) return;
  // The font is rescaled by screen / designed pixels per inch, and the height of its
  // digit 0 then decides the layout's scale. The framework draws no text, so its
  // stand-in font's 0 measures the designed text height grown in the same proportion,
  // rounded: 13 at 96, 16 at 120, 20 at 144 pixels per inch.
  Font.Height = -MulDiv(-Font.Height, screen_ppi, pixels_per_inch_);
  const int text_height = MulDiv(text_height_, screen_ppi, pixels_per_inch_);
  if (text_height == text_height_) return;
  width_ = MulDiv(width_, text_height, text_height_);
  height_ = MulDiv(height_, text_height, text_height_);
  for (auto& c : controls_) c->ChangeScale(text_height, text_height_);
}

// Laid out again from the description at the new density, painted from the artwork
// that suits it, and placed where the system suggests (the same top left otherwise).
void TForm::PixelsPerInchChanged(int pixels_per_inch, std::optional<TRect> suggested) {
  // Any program may send the message: a density no monitor has would size the window
  // to nothing, or beyond what can be allocated.
  if (pixels_per_inch < seam::kMonitorPixelsPerInch.least ||
      pixels_per_inch > seam::kMonitorPixelsPerInch.most ||
      unscaled_bounds_.size() != controls_.size())
    return;
  const int old_pixels_per_inch = screen_pixels_per_inch_;
  ScaleTo(pixels_per_inch);
  full_width_ = width_;
  full_height_ = height_;
  painted_width_ = width_;
  painted_height_ = height_;
  key_applied_ = false;
  if (!window_) return;
  const int w = width_, h = height_;
  if (suggested) {
    left_ = suggested->Left;
    top_ = suggested->Top;
  }
  EndRound();
  window_->SetLeft(left_);
  window_->SetTop(top_);
  window_->SetWidth(w);
  window_->SetHeight(h);
  window_->EndRound();
  if (visible_) Paint();
  if (OnAfterMonitorDpiChanged)
    OnAfterMonitorDpiChanged(this, old_pixels_per_inch, pixels_per_inch);
}

void TForm::FinishLoading() {
  seam::Platform& platform = Application->Platform();
  unscaled_width_ = width_;
  unscaled_height_ = height_;
  unscaled_font_height_ = Font.Height;
  for (auto& c : controls_) unscaled_bounds_.push_back({c->Left, c->Top, c->Width, c->Height});
  ScaleTo(platform.Screen().pixels_per_inch);
  full_width_ = width_;
  full_height_ = height_;
  seam::WindowParams params{{left_, top_, width_, height_},
                            Color,
                            TransparentColor ? std::optional(TransparentColorValue) : std::nullopt,
                            Application->Title,
                            Name};
  window_ = platform.CreateWindow(params, *this);
  if (has_icon_) window_->SetIcon(icon_);
}

void TForm::DoCreate() {
  if (OnCreate) {
    try {
      OnCreate(this);
    } catch (const std::exception& e) {
      Application->ShowException(e);
    }
  }
  EndRound();
}

// The grow-in sets height, width, left and top in turn, each when it changes, and sets
// them again for the next step: a value set again begins the next round. So each step
// reaches the window system as one change, size and place together.
void TForm::BeginChange(unsigned value) {
  if (round_ & value) EndRound();
  round_ |= value;
}

void TForm::AfterChange() {
  if (Application && Application->Running) EndRound();
}

void TForm::EndRound() {
  if (round_ && window_) window_->EndRound();
  round_ = 0;
}

void TForm::SetLeft(int v) {
  if (v == left_) return;
  left_ = v;
  if (!window_) return;
  BeginChange(1);
  window_->SetLeft(v);
  AfterChange();
}

void TForm::SetTop(int v) {
  if (v == top_) return;
  top_ = v;
  if (!window_) return;
  BeginChange(2);
  window_->SetTop(v);
  AfterChange();
}

void TForm::SetWidth(int v) {
  if (v == width_) return;
  width_ = v;
  if (!window_) return;
  BeginChange(4);
  window_->SetWidth(v);
  if (visible_ && (v > painted_width_)) Paint();
  AfterChange();
}

void TForm::SetHeight(int v) {
  if (v == height_) return;
  height_ = v;
  if (!window_) return;
  BeginChange(8);
  window_->SetHeight(v);
  if (visible_ && (v > painted_height_)) Paint();
  AfterChange();
}

void TForm::Paint() {
  // The frame covers the largest size the form has had, so a form that grows shows
  // more of the same frame and needs no repaint.
  const int w = std::max(width_, painted_width_), h = std::max(height_, painted_height_);
  if (w <= 0 || h <= 0) return;
  // The bottom control paints first, onto nothing: one that covers the frame leaves
  // no pixel of the form's colour to fill.
  TBitmap frame;
  frame.Width = w;
  frame.Height = h;
  for (auto& c : controls_) {
    // A control aligned to the client area fills the whole frame.
    const TRect bounds = c->Align == alClient ? TRect{0, 0, w, h} : c->BoundsRect();
    try {
      if (frame.Pixels.empty())
        c->PaintFirst(frame, bounds, Color);
      else
        c->Paint(frame, bounds);
    } catch (const std::exception& e) {
      Application->ShowException(e);
    }
    if (frame.Pixels.empty()) frame.Pixels.assign(std::size_t(w) * h, Color);
  }
  if (frame.Pixels.empty()) frame.Pixels.assign(std::size_t(w) * h, Color);
  window_->Present(frame);
  painted_width_ = w;
  painted_height_ = h;
  if (TransparentColor && !key_applied_) {
    window_->SetColorKey(TransparentColorValue, OpaqueRegion(frame, TransparentColorValue));
    key_applied_ = true;
  }
}

void TForm::Show() {
  if (visible_) return;
  if (!shown_once_) {
    shown_once_ = true;
    if (Position == poDesktopCenter) {
      // The centre of the virtual screen, in its own place: with the primary monitor
      // right of or below another, the virtual screen does not start at the origin.
      const TRect vs = Application->Platform().Screen().virtual_screen;
      Left = vs.Left + std::max(0, Div(vs.Width - width_, 2));
      Top = vs.Top + std::max(0, Div(vs.Height - height_, 2));
    }
    // The first frame is painted at the form's designed size, which is the largest a
    // form that grows in will reach.
    painted_width_ = std::max(width_, full_width_);
    painted_height_ = std::max(height_, full_height_);
    Paint();
  }
  visible_ = true;
  EndRound();
  window_->Show();
}

void TForm::Hide() {
  if (!visible_) return;
  visible_ = false;
  captured_ = nullptr;
  EndRound();
  window_->Hide();
}

void TForm::Close() {
  if (Application->MainForm == this)
    Application->Terminate();
  else
    Hide();
}

void TForm::WMNCHitTest(TWMNCHitTest& Message) {
  Message.Result = HTCLIENT;
}

TControl* TForm::ControlAt(TPoint client) const {
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it)
    if ((*it)->BoundsRect().Contains(client)) return it->get();
  return nullptr;
}

int TForm::HitTest(TPoint screen) {
  TWMNCHitTest message;
  message.XPos = static_cast<std::int16_t>(screen.X);
  message.YPos = static_cast<std::int16_t>(screen.Y);
  WMNCHitTest(message);
  return static_cast<int>(message.Result);
}

void TForm::MouseDown(TMouseButton button, TPoint screen, TPoint client) {
  // The hit test decides first: a caption answer hands a left press to the window
  // system's move, and the controls never see a press there, as on Windows, where the
  // other buttons on a caption move nothing.
  const int code = HitTest(screen);
  if (code == HTCAPTION) {
    if (button == mbLeft) window_->StartSystemMove();
    return;
  }
  if (code != HTCLIENT) return;
  TControl* c = ControlAt(client);
  captured_ = c;
  if (!c) return;
  const TRect r = c->BoundsRect();
  const TShiftState shift = button == mbLeft    ? ssLeft
                            : button == mbRight ? ssRight
                                                : TShiftState(ssMiddle);
  c->MouseDown(button, shift, client.X - r.Left, client.Y - r.Top);
}

void TForm::MouseUp(TMouseButton button, TPoint, TPoint client) {
  TControl* c = captured_;
  captured_ = nullptr;
  // A click is a left press and release on the same control.
  if (c && button == mbLeft && c->BoundsRect().Contains(client)) c->Click();
}

std::vector<TControl*> TForm::AccessibleControls() const {
  std::vector<TControl*> out;
  for (const auto& c : controls_)
    if (!c->AccessibleName.empty()) out.push_back(c.get());
  return out;
}

std::vector<seam::AccessibleItem> TForm::AccessibleItems() {
  std::vector<seam::AccessibleItem> out;
  for (TControl* c : AccessibleControls())
    out.push_back({c->AccessibleName, c->AccessibleRole(), c->AccessibleValue(), c->BoundsRect()});
  return out;
}

// A screen reader's click is the mouse's: the control's own click, as a left press and
// release on it gives, while the form is shown.
void TForm::Invoke(std::size_t index) {
  const std::vector<TControl*> controls = AccessibleControls();
  if (index < controls.size() && visible_) controls[index]->Click();
}

void TForm::ReleaseMouseCapture() {
  if (!captured_) return;
  captured_ = nullptr;
  window_->ReleaseCapture();
}

void TForm::UpdateCursor(TPoint screen, TPoint client) {
  TControl* under = HitTest(screen) == HTCLIENT ? ControlAt(client) : nullptr;
  if (under != hovered_) {
    if (hovered_) hovered_->MouseLeave();
    hovered_ = under;
    if (hovered_) hovered_->MouseEnter();
  }
  const TCursor cursor = under ? under->Cursor : crDefault;
  if (cursor != cursor_) {
    cursor_ = cursor;
    window_->SetCursor(cursor);
  }
}

void TForm::MouseMove(TPoint screen, TPoint client) {
  UpdateCursor(screen, client);
}

void TForm::Moved(TPoint screen) {
  left_ = screen.X;
  top_ = screen.Y;
}

void TForm::CloseRequest() {
  Close();
}

// --- application ---------------------------------------------------------------------

TApplication::~TApplication() {
  // Forms go first, newest first, while the window system they live on is still open.
  while (!forms_.empty()) forms_.pop_back();
  platform_.reset();
}

void TApplication::Initialize() {
  if (platform_) return;
  std::string error;
  platform_ = seam::OpenDefault(MessagePrefix(), error);
  if (!platform_) throw Exception(error);
}

void TApplication::Run() {
  for (auto& f : forms_) f->EndRound();
  Running = true;
  if (MainForm && MainForm->NativeWindow())
    platform_->ApplyStartupShowState(*MainForm->NativeWindow());
  if (MainForm) MainForm->Show();
  while (!Terminated)
    if (!platform_->WaitAndDispatch()) break;
}

void TApplication::Terminate() {
  Terminated = true;
  if (platform_) platform_->Quit();
}

std::string TApplication::MessagePrefix() const {
  return Title.empty() ? "error" : Title;
}

void TApplication::ShowException(const std::exception& e) {
  if (platform_) {
    platform_->ReportError(MessagePrefix(), e.what());
    return;
  }
  std::fprintf(stderr, "%s: %s\n", MessagePrefix().c_str(), e.what());
}

void TApplication::ReleaseCapture() {
  for (auto& f : forms_) f->ReleaseMouseCapture();
}

TForm* TApplication::FindForm(std::uintptr_t handle) const {
  for (auto& f : forms_)
    if (f->Handle() == handle) return f.get();
  return nullptr;
}

std::string TitleFromExecutable(const std::string& path) {
  const std::string name = path.substr(path.find_last_of("/\\") + 1);
  // A name that starts with its dot (".hidden") keeps it whole rather than show no
  // title and start every message with nothing.
  const std::size_t dot = name.find('.');
  std::u32string title = DecodeUtf8(dot == 0 ? name : name.substr(0, dot));
  for (std::size_t i = 1; i < title.size(); ++i) title[i] = LowerCase(title[i]);
  return EncodeUtf8(title);
}

}  // namespace vcl
