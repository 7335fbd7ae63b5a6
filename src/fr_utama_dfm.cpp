// The launcher window's description: its settings, then its controls bottom to top.
#include "fr_utama.h"
#include "fr_utama_demo.h"
#include "res.h"
#include "site.h"

using namespace vcl;
using Image = TImageDescription<Tfrm_utama>;
using URLLabel = TURLLabelDescription<Tfrm_utama>;

const int Tfrm_utama::DragBand = fr_utama_demo::DragBand;
const bool Tfrm_utama::DragBandScales = false;

const TFormDescription<Tfrm_utama> Tfrm_utama::Description{
    .Form =
        {
            .Name = "frm_utama",
            .Left = 402,
            .Top = 256,
            .ClientWidth = fr_utama_demo::ClientWidth,
            .ClientHeight = fr_utama_demo::ClientHeight,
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
            .Icon = &res::MAINICON_ico,
        },
    .OnCreate = &Tfrm_utama::FormCreate,
    .Controls =
        {
            // field, name, {left, top, width, height}, then the control's own settings
            Image{.Field = &Tfrm_utama::Image1,
                  .Name = "Image1",
                  .Bounds = {0, 0, fr_utama_demo::ClientWidth, fr_utama_demo::ClientHeight},
                  .Align = alClient,
                  .Transparent = true,
                  .Picture = &res::background_jpg,
                  .Mask = &res::background_mask_gif,
                  .Picture2x = &res::background2x_jpg,
                  .Mask2x = &res::background2x_mask_gif,
                  .Cursor = crDefault,
                  .OnMouseDown = &Tfrm_utama::Image1MouseDown},
            Image{.Field = &Tfrm_utama::Image_QRB,
                  .Name = "Image_QRB",
                  .Bounds = fr_utama_demo::InstallBounds,
                  .Cursor = crHandPoint,
                  .AccessibleName = "Instal QRB",
                  .OnClick = &Tfrm_utama::Image_QRBClick},
            Image{.Field = &Tfrm_utama::Image_close,
                  .Name = "Image_close",
                  .Bounds = fr_utama_demo::CloseBounds,
                  .Cursor = crHandPoint,
                  .AccessibleName = "Keluar",
                  .OnClick = &Tfrm_utama::Image_closeClick},
            URLLabel{.Field = &Tfrm_utama::suiURLLabel1,
                     .Name = "suiURLLabel1",
                     .Bounds = fr_utama_demo::SiteBounds,
                     .Cursor = crHandPoint,
                     .AccessibleName = "http://www.example.com/",
                     .Caption = " ",
                     .AutoSize = false,
                     .Transparent = true,
                     .URL = res::site_url,
                     .FontLinkColor = clBlack,
                     .FontHoverColor = clBlack,
                     .Font = {"MS Sans Serif", -11, clBlack, DEFAULT_CHARSET, fsUnderline}},
        },
};
