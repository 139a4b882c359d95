#pragma once
// A failed export. The message names the file and the reason, ready for an alert or stderr.
#include <stdexcept>

class ExportError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
