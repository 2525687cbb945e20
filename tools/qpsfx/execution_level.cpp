/*
 * Finds the manifest's level text in a stub image and can overwrite the invoker level with the
 * administrator level in place. Each level counts only when it occurs exactly once, so an image
 * holding both levels once, or neither, reads as "unknown".
 */
#include "tools/qpsfx/execution_level.h"

namespace {

// The position of the only occurrence of text, or npos when it occurs never or twice.
size_t FindOnce(const std::string& image, const std::string& text) {
  size_t at = image.find(text);
  // A second match is searched from one byte past the first, so overlapping occurrences also count
  // as twice.
  if (at == std::string::npos || image.find(text, at + 1) != std::string::npos) {
    return std::string::npos;
  }
  return at;
}

}  // namespace

bool RequireAdministrator(std::string& image) {
  size_t at = FindOnce(image, kInvokerLevel);
  if (at == std::string::npos || FindOnce(image, kAdministratorLevel) != std::string::npos) {
    return false;
  }
  // Both texts have the same length, so the image keeps its size and every other offset.
  image.replace(at, sizeof kAdministratorLevel - 1, kAdministratorLevel);
  return true;
}

std::string ExecutionLevel(const std::string& image) {
  bool invoker = FindOnce(image, kInvokerLevel) != std::string::npos;
  bool administrator = FindOnce(image, kAdministratorLevel) != std::string::npos;
  if (invoker == administrator) return "unknown";
  return invoker ? "asInvoker" : "requireAdministrator";
}
