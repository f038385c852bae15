#pragma once

#include <stdexcept>
#include <string>

namespace velmora {

// The one error type of the core: its message is the text the user sees, exactly.
// Front ends report it in one place; nothing in the core catches it.
class Failure : public std::runtime_error {
 public:
  explicit Failure(const std::string& message) : std::runtime_error(message), message_(message) {}
  // The whole message: what() ends at the first NUL byte, which a quoted input field may hold.
  std::string Message() const { return message_; }

 private:
  std::string message_;
};

}  // namespace velmora
