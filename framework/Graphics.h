// Pixel work that every backend shares: resampling a picture for a scaled layout,
// turning a colour key into the list of rectangles that stay visible, and the area a
// window shows beyond its frame.
#pragma once

#include <optional>
#include <vector>

#include "Types.h"

namespace vcl {

// Resamples `src` to `width` x `height` with a triangle filter widened for reduction,
// so both enlarging and reducing keep edges smooth and flat areas exact.
TBitmap Resample(const TBitmap& src, int width, int height);

// The pixels of `frame` whose colour is not `key`, as rectangles in bands from top to
// bottom (rows with the same runs merged). std::nullopt when no pixel has the key
// colour: then the whole window is opaque and needs no shape at all.
std::optional<std::vector<TRect>> OpaqueRegion(const TBitmap& frame, TColor key);

// The parts of a `width` x `height` window that a frame of `frame_width` x
// `frame_height` at its top left leaves uncovered, when something made the window larger
// than its frame: the strip to the right of the frame (the window's full height) and the
// strip below it (the window's full width); none, one or both. Every backend fills them
// with the window's own colour, never with the frame repeated.
std::vector<TRect> AreaBeyond(int frame_width, int frame_height, int width, int height);

// For displays with a palette: the colour cube of `levels` steps per channel (red
// slowest), entry r * levels * levels + g * levels + b.
std::vector<TColor> ColourCube(int levels);
// The cube entry for a colour at pixel (x, y), with ordered dithering so areas between
// two cube colours show as a fine mix of both; colours on the cube map exactly.
int CubeIndex(TColor c, int levels, int x, int y);

}  // namespace vcl
