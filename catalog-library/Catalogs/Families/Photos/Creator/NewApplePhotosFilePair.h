#pragma once

// A RAW+JPEG pair the library keeps as one asset, as Photos keeps one: the JPEG is the asset's file
// (its primary resource), the raw file its alternate original (a resource of type 4, data-store
// subtype 17), and ZORIGINALRESOURCECHOICE 1 says the photo shows the raw file. The export places
// both files (NewApplePhotosExportMedia.cpp) and files where the raw file went as the version's
// "pairedDestinations" entity; the asset and resource tasks write the pair from it. A pair of other
// files (two raw files, a HEIC and a raw file) is no such pair: the preparation writes its second file
// as a photo of its own.

#include <optional>
#include <string>

namespace quor {

class GenericEntityGenerator;
class MasterDefinition;

struct NewApplePhotosFilePair {
    // The two files as the source records them.
    std::string jpegPath;
    std::string rawPath;
    // The names each file goes by in the library, as the photographer knows them: the master's
    // preferred name for its own file, and for the other its stem with that file's own extension
    // (MasterDefinition::pairedFileName), whatever the source calls the files on its disk.
    std::string jpegName;
    std::string rawName;
    // The source's photo shows the raw file.
    bool showsRaw = false;

    // The generator category of where the raw file of a version's asset went.
    static constexpr const char* destinationCategory = "pairedDestinations";

    // The pair of a master whose two files are a raw file and a JPEG, its second file at
    // `secondFile` (the source's answer, which leaves out a second file the preparation did not
    // find); nothing for any other master.
    static std::optional<NewApplePhotosFilePair> of(const MasterDefinition& master,
                                                    const std::optional<std::string>& secondFile);
    // The same with the master's own answer of its second file.
    static std::optional<NewApplePhotosFilePair> of(const MasterDefinition& master);
    // The same for the asset of the version whose raw file the export placed, with where it went;
    // nothing for any other asset.
    struct Placed;
    static std::optional<Placed> placed(const MasterDefinition& master, const std::string& versionUuid,
                                        const GenericEntityGenerator& generator);
};

struct NewApplePhotosFilePair::Placed {
    NewApplePhotosFilePair pair;
    std::string rawDestination;
};

} // namespace quor
