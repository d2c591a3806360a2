/*
 * Draws 16 bytes from the kernel and hex-encodes them with Sha256::ToHex; nothing is hashed.
 */
#include "Base/RandomId.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

#include "Engine/Errors.h"
#include "Base/Sha256.h"

namespace Velmora::Sdk {

std::string NewRandomHexId() {
  uint8_t bytes[16];
  size_t filled = 0;
  // A call may deliver fewer bytes or be interrupted by a signal, so the loop resumes at filled.
  while (filled < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw Kiln::IoError("cannot get random bytes: " + std::error_code(errno, std::generic_category()).message());
    }
    filled += static_cast<size_t>(n);
  }
  return Sha256::ToHex(bytes);
}

}  // namespace Velmora::Sdk
