// The program's state and screen as the tools write them out: the replay tool's `state` and
// `attrs`, and the benchmark's --state and --attrs, so both write the same keys in the same number
// forms. They read the system's globals and the surface, so the system thread must not be running
// (parked in the replay tool, ended or stopped in the benchmark).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace helix16::state {

// The state as one JSON object; numbers in the shortest form that reads back to the same value.
std::string StateJson(bool waitingForInput, uint64_t safePoints);

// The raw screen: one palette attribute a pixel, rows from the top.
std::string ScreenAttributes();

// Each returns false with an errno-style reason ("PATH: what failed") on failure.
bool WriteFile(const std::string& path, const std::string& contents, std::string* reason);
// For a file opened for writing up front: the contents, then the file closed.
bool WriteAndClose(std::FILE* file, const std::string& path, const std::string& contents,
                   std::string* reason);
// The reason for a failure just reported in errno.
std::string Failure(const std::string& path);

}  // namespace helix16::state
