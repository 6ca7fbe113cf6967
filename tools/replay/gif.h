// The replay tool's animated pictures: the screen as the window shows it, frame after frame, as
// one GIF that plays at the program's 60 frames a second and loops. Each picture after the first
// holds only the pixels that changed (the others transparent), which keeps the file small.
// Built with giflib; without it Open fails with the reason.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/surface.h"

namespace helix16::replay {

class GifWriter {
 public:
  GifWriter() = default;
  GifWriter(const GifWriter&) = delete;
  GifWriter& operator=(const GifWriter&) = delete;
  ~GifWriter();

  bool Open(const std::string& path, std::string* reason);
  // One picture of kWidth x kHeight attributes through the palette, shown for `centiseconds`.
  bool Add(const uint8_t* attributes, const platform::Rgb8 palette[platform::kAttributes],
           int centiseconds, std::string* reason);
  bool Close(std::string* reason);

 private:
  void* file_ = nullptr;  // the giflib file
  std::string path_;
  bool first_ = true;
  platform::Rgb8 global_[platform::kAttributes] = {};
  std::vector<platform::Rgb8> shown_;  // what the pictures so far show, pixel by pixel
  std::vector<uint8_t> line_;
};

// The pictures' delays that show every second frame at 60 frames a second: 3, 3 and 4
// hundredths in turn, 30 pictures in a second. (Players show delays below 2 hundredths slower.)
int GifDelay(int picture);
inline constexpr int kGifFramesPerPicture = 2;

}  // namespace helix16::replay
