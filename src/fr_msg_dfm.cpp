// The completion notice's description: its settings, then its one control.
#include "fr_msg.h"

using namespace vcl;
using Image = TImageDescription<Tfrm_msg>;

// Stays empty until SETUP::Take stores the carried notice in it; the description holds its
// address, not a copy.
TEmbedded Tfrm_msg::Picture{};

// The background and the colour key are both white, so the notice's white surround is keyed out.
// The image fills the 494 x 272 client area, and a click on it goes to Image1Click.
const TFormDescription<Tfrm_msg> Tfrm_msg::Description{
    .Form =
        {
            .Name = "frm_msg",
            .Left = 378,
            .Top = 285,
            .ClientWidth = 494,
            .ClientHeight = 272,
            .BorderStyle = bsNone,
            .Color = clWhite,
            .TransparentColor = true,
            .TransparentColorValue = clWhite,
            .Font = {"MS Sans Serif", -11, clWindowText, DEFAULT_CHARSET, 0},
            .PixelsPerInch = 96,
            .TextHeight = 13,
            .Position = poDesktopCenter,
            .OldCreateOrder = false,
        },
    .Controls =
        {
            // field, name, {left, top, width, height}, then the control's own settings
            Image{.Field = &Tfrm_msg::Image1,
                  .Name = "Image1",
                  .Bounds = {0, 0, 494, 272},
                  .Align = alClient,
                  .Transparent = true,
                  .Picture = &Tfrm_msg::Picture,
                  .Cursor = crHandPoint,
                  .OnClick = &Tfrm_msg::Image1Click},
        },
};
