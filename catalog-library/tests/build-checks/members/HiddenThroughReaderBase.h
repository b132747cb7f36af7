// expect: refused PlantedVideo::duration hides .*VideoMasterDefinition::duration\(\)
// The interface is reached through a base of the reader bases, and the member has an initializer.
#pragma once

#include "catalog-library/Catalogs/ReaderBase/FileSystem/FSEntities.h"

namespace quor {

class PlantedVideo : public FSVideoMasterDefinition {
public:
    std::optional<double> duration{};
    std::string _path;

    const std::string& filePath() const override { return _path; }
};

} // namespace quor
