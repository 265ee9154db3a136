#pragma once

#include <stdexcept>
#include <string>

// A problem with the content that stops the build. The message names the file or asset key at fault and
// says what is wrong, in one line.
class ContentError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
