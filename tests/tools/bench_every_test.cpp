// The benchmark's --every: a line for each span of the run as it ends, then the run's own line.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace helix16 {
namespace {

// Runs the command through a shell and collects its standard output, one entry a line with the
// newline kept; if the pipe can't be opened the result is empty, which the test's line count then
// rejects.
std::vector<std::string> OutputLines(const std::string& command) {
  std::vector<std::string> lines;
  std::FILE* out = popen(command.c_str(), "r");
  if (out == nullptr) return lines;
  char line[512];
  while (std::fgets(line, sizeof line, out) != nullptr) lines.emplace_back(line);
  pclose(out);
  return lines;
}

TEST(BenchEvery, ALineForEachSpanThenTheWholeRun) {
#if !HELIX16_HAVE_BENCH
  GTEST_SKIP() << "the benchmark is not built";
#endif
  const std::string command = "timeout 60 " + std::string(HELIX16_BINARY_DIR) +
                              "/helix16-bench --count 5 --seconds 0.6 --every 0.2 </dev/null";
  const std::vector<std::string> lines = OutputLines(command);
  // 0.6 s in spans of 0.2 s gives three span lines plus the closing one; a fatal assertion, as the
  // indexing below needs all four.
  ASSERT_EQ(lines.size(), 4u) << command;
  const char* const spans[] = {"0.200", "0.400", "0.600"};
  for (int k = 0; k < 3; ++k) {
    char t[16] = {};
    double fps = 0;
    ASSERT_EQ(std::sscanf(lines[k].c_str(), "every t=%15s fps=%lf", t, &fps), 2) << lines[k];
    // Compared as text, so the three decimals count too.
    EXPECT_EQ(std::string(t), spans[k]);
    EXPECT_GT(fps, 0) << lines[k];
  }
  // rfind from position 0 matches only at the line's start.
  EXPECT_EQ(lines[3].rfind("fps=", 0), 0u) << lines[3];
}

}  // namespace
}  // namespace helix16
