#pragma once

#include <stdexcept>
#include <string>

namespace velmora {

// The one error type of the core: its message is the text the user sees, exactly.
// Front ends report it in one place; nothing in the core catches it.
class Failure : public std::runtime_error {
 public:
  explicit Failure(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

}  // namespace velmora
