// The headless screen: shows nothing and has no keys. The benchmark and the tests run the whole
// program on it.
#include <chrono>
#include <thread>

#include "platform/screen.h"

namespace helix16::platform {

namespace {

class HeadlessScreen final : public Screen {
 public:
  const char* Name() const override { return "headless"; }
  bool Open(std::string*) override { return true; }
  void Run(ScreenHost& host, const Surface&, KeySink&) override {
    while (!host.Ended()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  void Close() override {}
};

}  // namespace

std::unique_ptr<Screen> MakeHeadlessScreen() {
  return std::make_unique<HeadlessScreen>();
}

}  // namespace helix16::platform
