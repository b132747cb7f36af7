#pragma once

#include <stdexcept>
#include <string>

namespace quor {

// Base of every error the project throws. Each component's error enumeration becomes one class
// deriving from this one that keeps its case and payload; what() gives the system's own text.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

} // namespace quor
