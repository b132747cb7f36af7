#pragma once

// The metadata hub as the XMP sidecar writers see it, until the hub itself lands: a container built
// from one catalog entity (what `MetaContainer(catalogEntity:)` does) that renders its metadata as an
// XMP packet (`MetaContainer::xmpPacket(compact:)`). The metadata hub implements XMPPacketWriter, and
// its factory (defaultMetaContainerFactory, defined with the container) is the one installed from the
// start; tests install fakes with setMetaContainerFactory() and put the real one back with nullptr.

#include "catalog-library/Catalogs/Model/CatalogEntities.h"

#include <memory>
#include <mutex>
#include <string>

namespace quor {

// One image's gathered metadata, rendered as an XMP packet.
class XMPPacketWriter {
public:
    virtual ~XMPPacketWriter() = default;
    // The complete packet (the x:xmpmeta document with its RDF description); the indented form when
    // `compact` is false (the one sidecars store). Never fails; changes nothing.
    virtual std::string xmpPacket(bool compact) const = 0;
};

// Builds the metadata container of a master, version or video definition; null when none can be
// built. Called from the file phase, one call at a time.
class MetaContainerFactory {
public:
    virtual ~MetaContainerFactory() = default;
    virtual std::shared_ptr<const XMPPacketWriter>
    metaContainer(const CatalogObject& catalogEntity) const = 0;
};

// The metadata container's factory (MetaContainer.cpp). Referencing it here links the container into
// every program that writes sidecars, so a real run never depends on an installation step.
std::shared_ptr<const MetaContainerFactory> defaultMetaContainerFactory();

namespace detail {
struct MetaContainerFactorySlot {
    std::mutex mutex;
    std::shared_ptr<const MetaContainerFactory> factory = defaultMetaContainerFactory();
};
inline MetaContainerFactorySlot& metaContainerFactorySlot() {
    static MetaContainerFactorySlot slot;
    return slot;
}
} // namespace detail

// Installs the process-wide factory (null puts the metadata container's own back).
inline void setMetaContainerFactory(std::shared_ptr<const MetaContainerFactory> factory) {
    auto& slot = detail::metaContainerFactorySlot();
    std::lock_guard lock(slot.mutex);
    slot.factory = factory ? std::move(factory) : defaultMetaContainerFactory();
}

inline std::shared_ptr<const MetaContainerFactory> metaContainerFactory() {
    auto& slot = detail::metaContainerFactorySlot();
    std::lock_guard lock(slot.mutex);
    return slot.factory;
}

} // namespace quor
