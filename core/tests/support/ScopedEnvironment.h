#pragma once

// Sets (or removes) an environment variable for the life of the object and puts the former value
// back afterwards. Tests only: the environment is process-wide, so no other thread may read it
// meanwhile.

#include <cstdlib>
#include <optional>
#include <string>

namespace quor::testing {

class ScopedEnvironment {
public:
    // Without a value, the variable is removed for the scope.
    ScopedEnvironment(std::string name, const std::optional<std::string>& value) : _name(std::move(name)) {
        if (const char* old = std::getenv(_name.c_str()))
            _old = old;
        if (value)
            ::setenv(_name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(_name.c_str());
    }
    // A null value removes the variable for the scope.
    ScopedEnvironment(std::string name, const char* value)
        : ScopedEnvironment(std::move(name), value ? std::optional<std::string>(value) : std::nullopt) {}
    ~ScopedEnvironment() {
        if (_old)
            ::setenv(_name.c_str(), _old->c_str(), 1);
        else
            ::unsetenv(_name.c_str());
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string _name;
    std::optional<std::string> _old;
};

} // namespace quor::testing
