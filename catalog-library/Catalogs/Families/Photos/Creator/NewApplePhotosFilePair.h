#pragma once

// A RAW+JPEG pair the library keeps as one asset, as Photos keeps one: the JPEG is the asset's file
// (its primary resource), the raw file its alternate original (a resource of type 4, data-store
// subtype 17), and ZORIGINALRESOURCECHOICE 1 says the photo shows the raw file. The run decides once
// which pairs stay one photo (keepsFilePair, then WrittenPhotos) and each file's fate; the export
// places both files from that value (NewApplePhotosExportMedia.cpp: the raw file goes with the JPEG's
// copy, under its stem), and the asset and resource tasks write the pair from the same value. A pair
// of other files (two raw files, a HEIC and a raw file) is no such pair: the preparation writes its
// second file as a photo of its own.

#include "catalog-library/Catalogs/Conversion/MasterFileFate.h"

#include <optional>
#include <string>

namespace quor {

class MasterDefinition;
class WrittenPhoto;

// One file of an asset as the run decided it.
struct NewApplePhotosAssetFile {
    // The path the source records (what a reference points at).
    std::string path;
    // The name the photographer knows it by, whatever the source calls the file on its disk.
    std::string name;
    MasterFileFate fate = MasterFileFate::copied;
    // Where this machine reads it; only when it is copied.
    std::optional<std::string> copySource;

    bool isCopied() const { return fate == MasterFileFate::copied && copySource.has_value(); }
};

struct NewApplePhotosFilePair {
    NewApplePhotosAssetFile jpeg;
    NewApplePhotosAssetFile raw;
    // The source's photo shows the raw file (the master is the raw file, the JPEG its second).
    bool showsRaw = false;

    // Whether the master's two files, as the master itself answers them, are a raw file and a JPEG
    // (the writer's keepsFilePair); nothing for any other master. The fates are not known there.
    static std::optional<NewApplePhotosFilePair> of(const MasterDefinition& master);
    // The pair of a photo the run keeps as one (PairRole::keptAsOne), each file with its decided fate
    // and names (the master's own name for its file, MasterDefinition::pairedFileName for the other);
    // nothing for any other photo.
    static std::optional<NewApplePhotosFilePair> of(const WrittenPhoto& photo);
};

// The file an asset of `photo` points to: the JPEG of the pair it keeps as one (`pair`), else its own
// file. Nothing for a photo whose source records no path.
std::optional<NewApplePhotosAssetFile>
newApplePhotosAssetFile(const WrittenPhoto& photo, const std::optional<NewApplePhotosFilePair>& pair);

} // namespace quor
