#pragma once
// A world that cannot be planned or built: a bad recipe, a missing or damaged tile. The message names
// the file or tile and the reason, ready for one line on stderr.
#include <stdexcept>

class WorldError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
