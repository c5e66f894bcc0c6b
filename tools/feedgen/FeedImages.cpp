/*
 * Builds uncompressed 24-bit BMP files in memory from a per-pixel colour callback, and draws two
 * kinds of small pictures with it. Silks take their colours from a 32-bit FNV-1a hash of the
 * description, so the same text always gives the same picture. A course diagram is an oval with a
 * red dot at the start. Bitmap writes the 14-byte file header and the 40-byte info header, then
 * the pixel rows bottom-up, each padded to four bytes.
 */
#include "feedgen/FeedImages.h"

#include <cmath>

namespace turfline::feedgen {
namespace {

// Appends the low `size` bytes of value, least significant first; with size 3 a pixel's 0xRRGGBB
// comes out as blue, green, red.
void PutLittleEndian(std::string& bytes, uint32_t value, int size) {
  for (int i = 0; i < size; ++i)
    bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Twelve colours; every index into it is taken modulo 12.
constexpr uint32_t kPalette[] = {0xFFFFFF, 0x101010, 0xD01010, 0x1030C0, 0xF0D010, 0x108030,
                                 0xF08010, 0xC020C0, 0x60A0F0, 0x802010, 0xA0A0A0, 0xF0A0C0};

}  // namespace

std::string Bitmap(int width, int height, const std::function<uint32_t(int x, int y)>& pixel) {
  // Rows are padded to a multiple of four bytes: width 20 gives 60 bytes with no padding, width 5
  // gives 15 bytes padded to 16.
  const int row = (width * 3 + 3) / 4 * 4;
  const auto data = static_cast<uint32_t>(row * height);
  std::string bytes = "BM";
  // File size: the 54 header bytes plus the padded pixel data.
  PutLittleEndian(bytes, 54 + data, 4);
  PutLittleEndian(bytes, 0, 4);
  PutLittleEndian(bytes, 54, 4);
  PutLittleEndian(bytes, 40, 4);
  PutLittleEndian(bytes, static_cast<uint32_t>(width), 4);
  PutLittleEndian(bytes, static_cast<uint32_t>(height), 4);
  PutLittleEndian(bytes, 1, 2);
  PutLittleEndian(bytes, 24, 2);
  PutLittleEndian(bytes, 0, 4);
  PutLittleEndian(bytes, data, 4);
  // Horizontal and vertical resolution in pixels per metre.
  PutLittleEndian(bytes, 2835, 4);
  PutLittleEndian(bytes, 2835, 4);
  PutLittleEndian(bytes, 0, 4);  // colours used
  PutLittleEndian(bytes, 0, 4);  // important colours
  // The positive height in the header marks the file as bottom-up, so rows are written from the
  // callback's last y up to y = 0.
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x)
      PutLittleEndian(bytes, pixel(x, y), 3);  // blue, green, red
    bytes.append(static_cast<size_t>(row - width * 3), '\0');
  }
  return bytes;
}

std::string SilksBitmap(std::string_view description) {
  uint32_t hash = 2166136261u;
  for (unsigned char byte : description)
    hash = (hash ^ byte) * 16777619u;
  // Different bytes of the hash pick the three colours, and the top byte picks stripes or a
  // central panel.
  const uint32_t body = kPalette[hash % 12];
  const uint32_t pattern = kPalette[(hash >> 8) % 12];
  const uint32_t sleeves = kPalette[(hash >> 16) % 12];
  const bool stripes = (hash >> 24) % 2 == 0;
  return Bitmap(20, 20, [&](int x, int y) -> uint32_t {
    // On the 20×20 grid, the sleeves are rows 3–11 of the outer four columns and the jacket is
    // columns 4–15 from row 2 down; everything else is white.
    const bool sleeve = y >= 3 && y < 12 && (x < 4 || x >= 16);
    const bool jacket = y >= 2 && x >= 4 && x < 16;
    if (sleeve)
      return sleeves;
    if (!jacket)
      return 0xFFFFFF;
    // Stripes fill every other band of three rows (rows 3–5, 9–11, 15–17); otherwise the pattern
    // is a vertical panel in columns 8–11.
    if (stripes ? (y / 3) % 2 == 1 : (x >= 8 && x < 12))
      return pattern;
    return body;
  });
}

std::string CourseBitmap(int distance, int track) {
  const bool turf = track >= 10 && track < 23;
  const uint32_t lane = turf ? 0x30A030 : 0xA07040;
  constexpr int kWidth = 160, kHeight = 100;
  // The start sits on the oval at an angle that grows with the distance.
  const double start = 3.14159265 * 2 * (distance % 2000) / 2000.0;
  const double sx = 80 + 66 * std::cos(start), sy = 50 + 36 * std::sin(start);
  return Bitmap(kWidth, kHeight, [&](int x, int y) -> uint32_t {
    const double dx = (x - 80) / 66.0, dy = (y - 50) / 36.0;
    const double r = std::sqrt(dx * dx + dy * dy);
    // Pixels within 4 of the start point (squared distance at most 16) are red, drawn over the
    // track.
    if ((x - sx) * (x - sx) + (y - sy) * (y - sy) <= 16)
      return 0xE02020;
    // The oval is centred at (80, 50) with radii 66 and 36; a normalised radius between 0.88 and
    // 1.08 is the track band, inside is the infield, outside is black.
    if (r > 0.88 && r < 1.08)
      return lane;
    return r <= 0.88 ? 0xE8F0E0 : 0x000000;
  });
}

}  // namespace turfline::feedgen
