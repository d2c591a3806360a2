/*
 * Turns a caught exception into a fixed type name by testing its dynamic type, asking Kiln errors
 * for their own name first.
 */
#include "Engine/Errors.h"

#include <new>

namespace Kiln {

const char* ErrorTypeName(const std::exception& error) noexcept {
  if (auto* kiln = dynamic_cast<const Error*>(&error)) return kiln->TypeName();
  if (dynamic_cast<const std::bad_alloc*>(&error)) return "OutOfMemoryError";
  if (dynamic_cast<const std::invalid_argument*>(&error)) return "ArgumentError";
  if (dynamic_cast<const std::out_of_range*>(&error)) return "ArgumentOutOfRangeError";
  // Other standard exceptions, including a bare std::runtime_error, end here.
  return "Exception";
}

std::string DescribeError(const std::exception& error) {
  return std::string(ErrorTypeName(error)) + ": " + error.what();
}

}  // namespace Kiln
