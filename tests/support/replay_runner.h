// Runs the replay tool on a script in a scratch folder and reads back what it wrote: its exit
// status and standard error, and the state, text and attrs files that the script asked for.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace helix16::testing {

class ReplayRun {
 public:
  // Runs `script`, in which "@" stands for the scratch folder (e.g. "state @/s.json").
  explicit ReplayRun(const std::string& script) {
    char pattern[] = "/tmp/helix16-replay-XXXXXX";
    folder_ = mkdtemp(pattern);
    std::string text;
    for (char c : script) {
      if (c == '@')
        text += folder_;
      else
        text += c;
    }
    Write(folder_ + "/script", text);
    const std::string command =
        "timeout 120 " + Tool() + " " + folder_ + "/script 2>" + folder_ + "/stderr </dev/null";
    const int raw = std::system(command.c_str());
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    stderr_ = Read(folder_ + "/stderr");
  }
  ~ReplayRun() { std::filesystem::remove_all(folder_); }

  int status() const { return status_; }
  const std::string& stderr_text() const { return stderr_; }
  std::string File(const std::string& name) const { return Read(folder_ + "/" + name); }
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }

  // Line `row` (1..30) of a text file written by the script.
  std::string TextRow(const std::string& name, int row) const {
    std::istringstream lines(File(name));
    std::string line;
    for (int i = 1; i <= row && std::getline(lines, line); ++i) {
    }
    return line;
  }

  static std::string Tool() { return std::string(HELIX16_BINARY_DIR) + "/helix16-replay"; }

 private:
  static void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
  }

  std::string folder_;
  int status_ = -1;
  std::string stderr_;
};

// Just enough JSON for the state file: the value of a top-level key as text, and numbers.
inline std::string JsonValue(const std::string& json, const std::string& key) {
  const std::string marker = "\"" + key + "\":";
  const size_t start = json.find(marker);
  if (start == std::string::npos) return "";
  size_t i = start + marker.size();
  int depth = 0;
  size_t end = i;
  for (; end < json.size(); ++end) {
    const char c = json[end];
    if (c == '[' || c == '{') ++depth;
    if (c == ']' || c == '}') {
      if (depth == 0) break;
      --depth;
    }
    if (c == ',' && depth == 0) break;
  }
  return json.substr(i, end - i);
}

inline double JsonNumber(const std::string& json, const std::string& key) {
  return std::strtod(JsonValue(json, key).c_str(), nullptr);
}

// The numbers of a flat JSON array such as "[1,2.5,-3]".
inline std::vector<double> JsonNumbers(const std::string& array) {
  std::vector<double> values;
  const char* p = array.c_str();
  while (*p != '\0') {
    if (*p == '-' || (*p >= '0' && *p <= '9')) {
      char* end = nullptr;
      values.push_back(std::strtod(p, &end));
      p = end;
    } else {
      ++p;
    }
  }
  return values;
}

}  // namespace helix16::testing
