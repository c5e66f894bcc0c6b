#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Pictures the feed delivers beside its records, as the data links hand them out: racing silks and
// course diagrams, small 24-bit bitmaps drawn from the texts and numbers they stand for.
namespace turfline::feedgen {

// A bottom-up 24-bit BMP file of width × height; pixel(x, y) gives 0xRRGGBB with y = 0 at the top.
std::string Bitmap(int width, int height, const std::function<uint32_t(int x, int y)>& pixel);
// The silks of a description (Shift-JIS): body, pattern and sleeves in colours taken from its text.
std::string SilksBitmap(std::string_view description);
// A course diagram: the oval of a turf (green) or dirt (brown) track, the start marked by the distance.
std::string CourseBitmap(int distance, int track);

}  // namespace turfline::feedgen
