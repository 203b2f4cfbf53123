/*
 * Builds each error kind's message; an OsError reads as the system's text for its errno, then the
 * quoted file name.
 */
#include "core/errors.hpp"

#include <cerrno>
#include <cstring>

namespace core {

OsError::OsError(int err_, std::string filename_)
    : std::runtime_error(std::string(std::strerror(err_)) + ": '" + filename_ + "'"),
      err(err_),
      filename(std::move(filename_)) {}

// line_ reads the base's filename, since path was moved into it, and is built after reason, which
// is declared first.
UnsafeOutput::UnsafeOutput(std::string path, std::string reason_)
    : OsError(EPERM, std::move(path)), reason(std::move(reason_)), line_("cannot write " + filename + ": " + reason) {}

DecodeError::DecodeError(std::string bytes_)
    : std::runtime_error("'utf-8' codec can't decode the text"), bytes(std::move(bytes_)) {}

}  // namespace core
