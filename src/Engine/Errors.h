#pragma once
// Failure kinds with one stable type name each. Where a text or log line carries "the error's type name",
// it is TypeName() of one of these, never the message.

#include <stdexcept>
#include <string>

namespace Kiln {

class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message) {}
  virtual const char* TypeName() const noexcept { return "Error"; }
};

#define KILN_ERROR_KIND(Name)                                            \
  class Name : public Error {                                            \
   public:                                                               \
    explicit Name(const std::string& message) : Error(message) {}        \
    const char* TypeName() const noexcept override { return #Name; }     \
  };

KILN_ERROR_KIND(IoError)
KILN_ERROR_KIND(FormatError)
KILN_ERROR_KIND(ArgumentError)
KILN_ERROR_KIND(InvalidOperationError)
KILN_ERROR_KIND(TimeoutError)
KILN_ERROR_KIND(NotSupportedError)
KILN_ERROR_KIND(OperationCanceledError)

#undef KILN_ERROR_KIND

// The stable type name of any caught exception: a Kiln error's TypeName(), "OutOfMemoryError" for
// std::bad_alloc, "Exception" for anything else.
const char* ErrorTypeName(const std::exception& error) noexcept;

// The type name and message of an exception in the form "TypeName: message".
std::string DescribeError(const std::exception& error);

}  // namespace Kiln
