// The launcher window's description, made from the layout the launcher carries: its
// settings, then its controls bottom to top, each hot spot bound to its action's handler.
#include <deque>
#include <string>

#include "fr_utama.h"

using namespace vcl;
using Image = TImageDescription<Tfrm_utama>;
using URLLabel = TURLLabelDescription<Tfrm_utama>;

// Left empty until Describe builds it from the carried layout.
TFormDescription<Tfrm_utama> Tfrm_utama::Description;
// Set to 40, as in the demo's layout. Describe replaces it and DragBandScales with the layout's
// band and the inverse of its band_fixed flag.
int Tfrm_utama::DragBand = 40;
bool Tfrm_utama::DragBandScales = false;

namespace {

#if defined(_WIN32)
// Decides at build time whether a button's linux_action may take the place of its action.
constexpr bool kOnWindows = true;
#else
constexpr bool kOnWindows = false;
#endif

// What the description points into: the layout and the controls' names, kept for the
// program's life.
carried::Loaded kept;
// A deque, because push_back never moves earlier elements. The pointers Keep has handed out stay
// valid until Describe clears it.
std::deque<std::string> names;

// Returns a pointer into the stored copy, since the argument is a temporary that would not outlive
// the description.
const char* Keep(std::string s) {
  names.push_back(std::move(s));
  return names.back().c_str();
}

TControlDescription<Tfrm_utama> HotSpot(const carried::Button& b) {
  // On builds other than Windows, a button's linux_action replaces its action when the button has
  // one.
  const carried::Action& a = !kOnWindows && b.linux_action ? *b.linux_action : b.action;
  // The label opens the target itself when clicked. OnClick is bound only when the launcher should
  // exit, so that it closes once Opened() reports that the shell took the target.
  if (a.kind == carried::Action::kOpen)
    // A document, folder or address: the link label hands it to the shell.
    return URLLabel{.Field = nullptr,
                    .Name = Keep("suiURLLabel_" + b.id),
                    .Bounds = b.place,
                    .Cursor = crHandPoint,
                    .AccessibleName = b.name.c_str(),
                    .Caption = " ",
                    .AutoSize = false,
                    .Transparent = true,
                    .URL = a.target.c_str(),
                    .FontLinkColor = clBlack,
                    .FontHoverColor = clBlack,
                    .Font = {"MS Sans Serif", -11, clBlack, DEFAULT_CHARSET, fsUnderline},
                    .OnClick = b.then_exit ? &Tfrm_utama::HotSpotOpenedThenExitClick : nullptr};
  // Any action that is neither kOpen nor kRun leaves the hot spot closing the launcher.
  Image image{.Field = nullptr,
              .Name = Keep("Image_" + b.id),
              .Bounds = b.place,
              .Cursor = crHandPoint,
              .AccessibleName = b.name.c_str(),
              .OnClick = &Tfrm_utama::Image_closeClick};
  // The target and parameters point into the strings of `kept`.
  if (a.kind == carried::Action::kRun) {
    image.Target = a.target.c_str();
    image.Parameters = a.parameters.c_str();
    image.OnClick =
        b.then_exit ? &Tfrm_utama::HotSpotRunThenExitClick : &Tfrm_utama::HotSpotRunClick;
  }
  return image;
}

}  // namespace

// `kept` is copied before any pointer is taken, so the names' targets, artwork, masks and icon in
// the description all refer to this copy.
void Tfrm_utama::Describe(const carried::Loaded& loaded) {
  names.clear();
  kept = loaded;
  const carried::Layout& l = kept.layout;
  DragBand = l.band;
  DragBandScales = !l.band_fixed;
  // Fuchsia is both the form colour and the colour key, so fuchsia pixels become see-through. The
  // background image covers the whole client area and carries the 1x and 2x artwork with their
  // masks.
  Description = {
      .Form =
          {
              .Name = "frm_utama",
              .Left = l.left,
              .Top = l.top,
              .ClientWidth = l.width,
              .ClientHeight = l.height,
              .BorderStyle = bsNone,
              .BorderIcons = 0,
              .Color = clFuchsia,
              .TransparentColor = true,
              .TransparentColorValue = clFuchsia,
              .Font = {"MS Sans Serif", -11, clWindowText, DEFAULT_CHARSET, 0},
              .PixelsPerInch = 96,
              .TextHeight = 13,
              .Position = poDesktopCenter,
              .OldCreateOrder = false,
              .Icon = &kept.icon,
          },
      .OnCreate = &Tfrm_utama::FormCreate,
      .Controls =
          {
              Image{.Field = &Tfrm_utama::Image1,
                    .Name = "Image1",
                    .Bounds = {0, 0, l.width, l.height},
                    .Align = alClient,
                    .Transparent = true,
                    .Picture = &kept.artwork,
                    .Mask = &kept.artwork_mask,
                    .Picture2x = &kept.artwork2x,
                    .Mask2x = &kept.artwork2x_mask,
                    .Cursor = crDefault,
                    .OnMouseDown = &Tfrm_utama::Image1MouseDown},
          },
  };
  // Adds one hot spot per button, in layout order, after the background; with no buttons only the
  // background remains.
  for (const carried::Button& b : l.buttons) Description.Controls.push_back(HotSpot(b));
}
