#pragma once

// The command-line tools the tests make fixtures with and read our files back with (exiftool, vips,
// ffmpeg, …), run through the shell. Commands are the tests' own texts.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace quor::testing {

// Everything `command` writes to its standard output; empty when it cannot be started.
inline std::string commandOutput(const std::string& command) {
    std::string text;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), &::pclose);
    if (!pipe)
        return text;
    char buffer[4096];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0)
        text.append(buffer, count);
    return text;
}

// The exit status of `command`, its output discarded.
inline int runQuietly(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str());
}

} // namespace quor::testing
