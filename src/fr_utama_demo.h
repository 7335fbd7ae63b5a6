// The demo launcher's window as its description gives it, and the picture it is drawn
// for: read by the description and by the medium's checks of a publisher's artwork.
#pragma once

#include "Types.h"

namespace fr_utama_demo {

inline constexpr int ClientWidth = 466, ClientHeight = 293;
// The designed picture is a column and two rows larger than the window, which clips them.
inline constexpr int PictureWidth = 467, PictureHeight = 295;
// The top rows that drag like a caption.
inline constexpr int DragBand = 40;
// Where the painted buttons and the web address are: each hot spot's bounds.
inline constexpr vcl::TRect InstallBounds{170, 146, 127, 38};
inline constexpr vcl::TRect CloseBounds{170, 200, 127, 38};
inline constexpr vcl::TRect SiteBounds{134, 263, 200, 25};

}  // namespace fr_utama_demo
