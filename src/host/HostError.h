#pragma once
// The host cannot give the application a window or a context.
#include <stdexcept>

class HostError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
