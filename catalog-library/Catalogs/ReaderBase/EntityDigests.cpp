/*
 * Builds identity digests by joining prefix and uuid without a separator and hashing the result,
 * so changing the prefix text changes every digest built from it.
 */
#include "catalog-library/Catalogs/ReaderBase/EntityDigests.h"

#include "core/Utils/Extensions/TextOperations.h"

namespace quor::entity_digests {

std::string prefixedDigest(std::string_view prefix, std::string_view uuid) {
    std::string text;
    text.reserve(prefix.size() + uuid.size());
    text.append(prefix);
    text.append(uuid);
    return md5Hex(text);
}

std::string apertureMasterDigest(std::string_view uuid) {
    return prefixedDigest(apertureMasterPrefix, uuid);
}

} // namespace quor::entity_digests
