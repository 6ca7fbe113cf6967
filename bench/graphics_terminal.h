// A stand-in graphics terminal for the benchmark: a pseudo-terminal put on standard input and
// output, whose other side is drained as fast as it comes and answers the terminal screen's
// questions as a kitty or a sixel terminal would (the kitty query, DA1 with or without sixel),
// counting the pictures presented.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace helix16::bench {

class GraphicsTerminal {
 public:
  ~GraphicsTerminal() { Stop(); }
  // `kind` is "kitty" or "sixel". False, with the reason, when no pseudo-terminal can be had.
  bool Start(const std::string& kind, std::string* reason);
  // Standard input and output back as they were.
  void Stop();
  // Pictures presented so far: the DA1 questions after the first, which closed the probe.
  uint64_t Presents() const {
    const uint64_t asked = asked_.load();
    return asked > 0 ? asked - 1 : 0;
  }

 private:
  void Drain();

  bool kitty_ = false;
  int master_ = -1;
  int savedInput_ = -1;
  int savedOutput_ = -1;
  std::thread drainer_;
  std::atomic<uint64_t> asked_{0};
};

}  // namespace helix16::bench
