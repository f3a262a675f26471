/*
 * Reads windows on an X display for tests. Screenshots come from xwd output decoded into a
 * Screenshot. Window lookup and geometry come from xdotool through RunCommand. Closing and pointer
 * queries open a short-lived Xlib connection for each call. Pictures can be compared with Near,
 * printed with ToString, and kept as PPM files.
 */
#include "x11_window.h"

#include <X11/Xlib.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "process.h"
#include "wait.h"

namespace testsupport {

bool Near(Pixel a, Pixel b, int tolerance) {
  // Each channel may differ by at most `tolerance`: (10, 20, 30) is near (14, 16, 30) with
  // tolerance 4 but not with 3.
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

std::string ToString(Pixel p) {
  std::ostringstream text;
  text << "(" << int{p.r} << ", " << int{p.g} << ", " << int{p.b} << ")";
  return text.str();
}

Screenshot::Screenshot(int width, int height, std::vector<Pixel> pixels)
    : width_(width), height_(height), pixels_(std::move(pixels)) {}

bool Screenshot::SavePpm(const std::string& path) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // Binary PPM: a text header with the size and maximum 255, then three raw bytes per pixel in the
  // order held.
  out << "P6\n" << width_ << " " << height_ << "\n255\n";
  for (const Pixel& p : pixels_) {
    const char rgb[3] = {static_cast<char>(p.r), static_cast<char>(p.g), static_cast<char>(p.b)};
    out.write(rgb, 3);
  }
  return static_cast<bool>(out);
}

std::string KeepPicture(const Screenshot& picture, const std::string& program,
                        const std::string& what) {
  // The counter keeps names distinct within one run, also across threads; `what` is reduced to
  // letters, digits and underscores and cut to 40 characters.
  static std::atomic<int> counter{0};
  std::string name;
  for (char c : what) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  const std::string path = testing::TempDir() + program + "_" + std::to_string(++counter) + "_" +
                           name.substr(0, 40) + ".ppm";
  return picture.SavePpm(path) ? path : "(could not be saved)";
}

namespace {

uint32_t BigEndian32(const std::string& bytes, size_t at) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + at);
  return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
}

// The 8-bit value of the channel selected by `mask` in a pixel value.
uint8_t Channel(uint32_t value, uint32_t mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  // Scales the channel to 0..255. A mask of 0xF800 gives shift 11 and max 31, so a raw 16 becomes
  // 16 * 255 / 31 = 131; an 8-bit mask passes values through.
  const uint32_t max = mask >> shift;
  return static_cast<uint8_t>(((value & mask) >> shift) * 255 / max);
}

}  // namespace

Screenshot DecodeXwd(const std::string& bytes) {
  // XWDFileHeader: 25 big-endian 32-bit fields.
  constexpr size_t kFields = 25;
  if (bytes.size() < kFields * 4) return {};
  auto field = [&](int i) { return BigEndian32(bytes, static_cast<size_t>(i) * 4); };
  const uint32_t headerSize = field(0), format = field(2), width = field(4), height = field(5);
  const uint32_t byteOrder = field(7), bitsPerPixel = field(11), bytesPerLine = field(12);
  const uint32_t redMask = field(14), greenMask = field(15), blueMask = field(16);
  const uint32_t colours = field(19);
  constexpr uint32_t kZPixmap = 2;
  if (format != kZPixmap || (bitsPerPixel != 24 && bitsPerPixel != 32)) return {};
  // Pixel data follows the header and a colour map of 12-byte entries; the size check below
  // ensures every row is present before any is read.
  const size_t data = headerSize + static_cast<size_t>(colours) * 12;  // XWDColor entries
  if (bytes.size() < data + static_cast<size_t>(bytesPerLine) * height) return {};

  const int bytesPerPixel = static_cast<int>(bitsPerPixel / 8);
  std::vector<Pixel> pixels;
  pixels.reserve(static_cast<size_t>(width) * height);
  for (uint32_t y = 0; y < height; ++y) {
    const auto* row =
        reinterpret_cast<const unsigned char*>(bytes.data() + data + y * bytesPerLine);
    for (uint32_t x = 0; x < width; ++x) {
      const unsigned char* p = row + x * bytesPerPixel;
      uint32_t value = 0;
      for (int k = 0; k < bytesPerPixel; ++k) {
        // Assembles the value from its bytes in the file's byte order; with LSBFirst (0) the first
        // byte is the lowest.
        const int shift = byteOrder == 0 ? 8 * k : 8 * (bytesPerPixel - 1 - k);  // 0 = LSBFirst
        value |= uint32_t{p[k]} << shift;
      }
      pixels.push_back(
          {Channel(value, redMask), Channel(value, greenMask), Channel(value, blueMask)});
    }
  }
  return Screenshot(static_cast<int>(width), static_cast<int>(height), std::move(pixels));
}

std::optional<X11Window> X11Window::WaitFor(const std::string& titlePattern,
                                            std::chrono::milliseconds timeout) {
  unsigned long id = 0;
  // Polls every 50 ms; `id` keeps the first id xdotool prints, and stays 0 if no window turns up
  // in time.
  WaitUntil(
      [&] {
        const CommandResult found =
            RunCommand({"xdotool", "search", "--onlyvisible", "--name", titlePattern});
        std::istringstream ids(found.output);
        return found.exitCode == 0 && (ids >> id) && id != 0;
      },
      timeout, std::chrono::milliseconds(50));
  if (id == 0) return std::nullopt;
  return X11Window(id);
}

Rect X11Window::Geometry() const {
  // Output: WINDOW=.. X=.. Y=.. WIDTH=.. HEIGHT=.. SCREEN=.., one per line.
  const CommandResult shell =
      RunCommand({"xdotool", "getwindowgeometry", "--shell", std::to_string(id_)});
  int x = 0, y = 0, w = 0, h = 0;
  std::istringstream lines(shell.output);
  for (std::string line; std::getline(lines, line);) {
    // Each sscanf matches only a line starting with its key, so each variable is set from its own
    // line and stays 0 if xdotool printed nothing.
    std::sscanf(line.c_str(), "X=%d", &x);
    std::sscanf(line.c_str(), "Y=%d", &y);
    std::sscanf(line.c_str(), "WIDTH=%d", &w);
    std::sscanf(line.c_str(), "HEIGHT=%d", &h);
  }
  // A 725 x 683 window at (10, 20) gives {10, 20, 735, 703}.
  return {x, y, x + w, y + h};
}

bool X11Window::RequestClose() const {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XEvent message{};
  message.xclient.type = ClientMessage;
  message.xclient.window = id_;
  message.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  message.xclient.format = 32;
  // A WM_DELETE_WINDOW message under WM_PROTOCOLS asks the window's client to close. XSync ensures
  // the event has gone out before the connection closes.
  message.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  message.xclient.data.l[1] = CurrentTime;
  const Status sent = XSendEvent(display, id_, False, NoEventMask, &message);
  XSync(display, False);
  XCloseDisplay(display);
  return sent != 0;
}

std::optional<std::pair<int, int>> X11Window::Pointer() const {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return std::nullopt;
  Window root = 0, child = 0;
  int rootX = 0, rootY = 0, x = 0, y = 0;
  unsigned int buttons = 0;
  const Bool same = XQueryPointer(display, id_, &root, &child, &rootX, &rootY, &x, &y, &buttons);
  XCloseDisplay(display);
  // XQueryPointer returns false when the pointer is on a different screen from the window, and the
  // window-relative coordinates are then meaningless.
  if (!same) return std::nullopt;
  return std::make_pair(x, y);
}

Screenshot X11Window::Capture() const {
  const CommandResult dump = RunCommand({"xwd", "-silent", "-id", std::to_string(id_)});
  if (dump.exitCode != 0) return {};
  return DecodeXwd(dump.output);
}

}  // namespace testsupport
