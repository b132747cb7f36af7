#pragma once

// The identity digests some readers give their entities: the lowercase hexadecimal MD5 of a fixed
// prefix followed by the entity's uuid. Two families share the master prefix: a master of an Aperture
// library and a master of a legacy Photos library (which Photos kept in Aperture's tables) with the
// same uuid have the same digest, so either reader recognises the other's masters.

#include <string>
#include <string_view>

namespace quor::entity_digests {

inline constexpr std::string_view apertureMasterPrefix = "ApertureMasterDigest";

// MD5 of the UTF-8 bytes of `prefix` followed by `uuid`, 32 lowercase hexadecimal digits.
std::string prefixedDigest(std::string_view prefix, std::string_view uuid);

// prefixedDigest(apertureMasterPrefix, uuid).
std::string apertureMasterDigest(std::string_view uuid);

} // namespace quor::entity_digests
