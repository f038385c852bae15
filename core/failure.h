#pragma once

#include <cstddef>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/text.h"

namespace velmora {

// Which side of a conversion a failure belongs to. Reading the input again in the repair
// reading can help only the input's failures: a target that cannot be created or written
// fails again the same way.
enum class FailureSide { Unknown, Input, Output };

// The one error type of the core: its message is the text the user sees, exactly.
// Front ends report it in one place (MessageOfFailure below). The core catches it only where it
// must keep the order of failures: the one-pass conversion holds a writing or saving failure
// back until reading has ended, so that it reports what the two steps would (converter.cpp).
// The converter also catches it at each step to mark its side, and throws it on unchanged.
class Failure : public std::runtime_error {
 public:
  explicit Failure(const std::string& message, FailureSide side = FailureSide::Unknown)
      : std::runtime_error(message), message_(message), side_(side) {}
  // The whole message: what() ends at the first NUL byte, which a quoted input field may hold.
  std::string Message() const { return message_; }
  // Set by the converter at the step that failed (loading and reading, or writing and saving).
  FailureSide Side() const { return side_; }
  void SetSide(FailureSide side) { side_ = side; }
  // The input line (from 1) a reader failed on, where the message itself does not say it;
  // 0 when unknown.
  size_t Line() const { return line_; }
  void SetLine(size_t line) { line_ = line; }

 private:
  std::string message_;
  FailureSide side_;
  size_t line_ = 0;
};

constexpr std::string_view kOutOfMemory = "Zu wenig Arbeitsspeicher";

// The report of an exception that is no Failure: a fault of ours, still shown as one line.
inline std::string UnexpectedFailureMessage(const std::exception& e) {
  return "Interner Fehler: " + QuoteForMessage(e.what());
}

// The message the user sees for the exception being handled; call it only inside a catch
// block. A Failure says what went wrong, running out of memory has its own text, and anything
// else is a fault of ours that is still reported as one line, never an abort.
inline std::string MessageOfCurrentException() {
  try {
    throw;
  } catch (const Failure& failure) {
    return failure.Message();
  } catch (const std::bad_alloc&) {
    return std::string(kOutOfMemory);
  } catch (const std::exception& e) {
    return UnexpectedFailureMessage(e);
  }
}

// The side of the exception being handled; call it only inside a catch block. Anything that is
// no Failure (running out of memory, a fault of ours) belongs to neither side.
inline FailureSide SideOfCurrentException() {
  try {
    throw;
  } catch (const Failure& failure) {
    return failure.Side();
  } catch (...) {
    return FailureSide::Unknown;
  }
}

// A failure's message as it is reported: "." appended when its last character sorts after ".",
// so "... Integerwert" ends with a full stop and "... fehlt!" keeps its own mark.
inline std::string WithFullStop(std::string_view message) {
  std::string m(message);
  if (!m.empty() && static_cast<unsigned char>(m.back()) > '.') m.push_back('.');
  return m;
}

}  // namespace velmora
