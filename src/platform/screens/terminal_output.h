// The terminal screen's own output for the questions and the pictures: the terminal opened once
// more, non-blocking, so that a slow terminal never holds the display thread and the library's
// description of it (through which the keys are read) stays as it is. What is queued is written
// as far as the terminal takes it at each turn. Included only where ncursesw is built in.
#pragma once

#include <cstddef>
#include <string>

namespace helix16::platform::terminal {

class TerminalOutput {
 public:
  TerminalOutput() = default;
  TerminalOutput(const TerminalOutput&) = delete;
  TerminalOutput& operator=(const TerminalOutput&) = delete;
  ~TerminalOutput() { Close(); }

  // Opens the terminal of standard output once more; without it the terminal shows cells.
  void Open();
  void Close();
  bool Opened() const { return descriptor_ >= 0; }
  int Descriptor() const { return descriptor_; }

  // What is to be written: appended to, and written from where the last write ended.
  std::string& Queue() { return out_; }
  bool Idle() const { return sent_ >= out_.size(); }
  // As much of the queue as the terminal takes now. A terminal that fails to take it is gone:
  // the rest is dropped and the hangup is found by the input.
  void WriteOut();
  // Everything written before the terminal library writes or the terminal is given back, within
  // a bound, a string cut short there ended so that it does not swallow what follows.
  void Drain();

 private:
  int descriptor_ = -1;
  std::string out_;
  size_t sent_ = 0;
};

}  // namespace helix16::platform::terminal
