#pragma once

// The reader of Capture One sessions: an ordinary folder holding a "cosessiondb" database (the
// largest such file in the folder or directly in one of its folders) beside the session's image
// folders. The database has the catalog's schema, so everything is the catalog reader's; only the
// files, the kind and the thumbnails differ, and the master reads keep the images of locations
// relative to the session (location 4 left out).
//
// Capture One gives a session no write-ahead log, but a "-wal" found beside the database is still
// read with it (from a private copy), so that nothing it holds is lost.

#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneCatalogHelper.h"

namespace quor {

class CaptureOneSessionHelper final : public CaptureOneCatalogHelper {
public:
    // The registry row's reader maker: the session reader of the folder at `location`, or why not.
    [[nodiscard]] static CatalogReaderMaker maker();

    bool isSession() const override { return true; }
    std::string_view databaseExtension() const override { return "cosessiondb"; }
    CatalogType getCatalogType() const override { return CatalogType::CaptureOneSession; }

    // "<session>/<location>/CaptureOne/Cache/Thumbnails/<file>.[<uuid in lower case>].cot", normalised;
    // the empty text when the master's location or file name would lead out of the session.
    std::string thumbnailPath(const CaptureOneVersionDefinition& version) const override;
};

} // namespace quor
