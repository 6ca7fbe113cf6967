// Why an X display could not be opened (x_display.h).
#include "platform/screens/x_display.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace helix16::platform {

// Probes the local server's Unix socket to explain a failed open: a remote or malformed name gives
// `said` back, a failed connect gives the system's error, and a successful one shows that a server
// is listening.
std::string WhyNoX(const std::string& display, const std::string& said) {
  const size_t colon = display.rfind(':');
  const std::string host = colon == std::string::npos ? "" : display.substr(0, colon);
  if (colon == std::string::npos || (!host.empty() && host != "unix")) return said;
  // For ":1.0" the point is at 2, so the count is 1 and the number "1"; with no point the count is
  // huge and substr stops at the end.
  const std::string number = display.substr(colon + 1, display.find('.', colon) - colon - 1);
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return said;
  const std::string path = "/tmp/.X11-unix/X" + number;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The zeroed address and the byte held back keep the path terminated.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket < 0) return said;
  const bool reached =
      connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  // Saved before close, which may overwrite errno.
  const int error = errno;
  close(socket);
  if (!reached) return "no X server at " + path + ": " + std::strerror(error);
  return "the X server there refused the connection";
}

}  // namespace helix16::platform
