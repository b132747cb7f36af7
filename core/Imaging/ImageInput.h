#pragma once

// What the image service reads from: a file, or bytes kept alive for as long as any image made of
// them. Only the image service includes this.

#include "core/Base/Bytes.h"
#include "core/Imaging/VipsSupport.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace quor::imaging {

// What a source reads from: a file, or bytes it keeps alive for as long as any image made of them.
struct Input {
    std::filesystem::path path;
    std::shared_ptr<const Bytes> bytes;

    bool isFile() const { return !bytes; }
    std::string name() const { return isFile() ? path.string() : fmt::format("<{} bytes>", bytes->size()); }
};

// The first bytes of the input (the signatures and fixed headers read here directly).
inline Bytes head(const Input& input, std::size_t count) {
    if (!input.isFile())
        return Bytes(input.bytes->begin(), input.bytes->begin() + std::min(count, input.bytes->size()));
    Bytes bytes(count);
    std::ifstream file(input.path, std::ios::binary);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(file.gcount(), 0)));
    return bytes;
}

inline std::int64_t inputSize(const Input& input) {
    if (!input.isFile())
        return static_cast<std::int64_t>(input.bytes->size());
    std::error_code error;
    const auto size = std::filesystem::file_size(input.path, error);
    return error ? -1 : static_cast<std::int64_t>(size);
}

inline SourcePtr vipsSource(const Input& input) {
    VipsSource* source = input.isFile()
                             ? vips_source_new_from_file(input.path.c_str())
                             : vips_source_new_from_memory(input.bytes->data(), input.bytes->size());
    return SourcePtr(source);
}

} // namespace quor::imaging
