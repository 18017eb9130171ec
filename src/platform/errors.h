// The platform's exception classes: the general exception every engine error
// derives from, and the stream and list errors the file and container layers
// raise. Each carries only its message text.
#ifndef TOVIK_PLATFORM_ERRORS_H_
#define TOVIK_PLATFORM_ERRORS_H_

#include <stdexcept>
#include <string>

namespace tovik {

// The general exception class: every error the engine raises derives from it.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

// Stream errors: a file that cannot be opened or created, a read or a write
// that moved fewer bytes than asked.
class EStreamError : public Exception {
 public:
  using Exception::Exception;
};
class EFOpenError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EFCreateError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EReadError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

// List errors of the object containers.
class EListError : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace tovik

#endif  // TOVIK_PLATFORM_ERRORS_H_
