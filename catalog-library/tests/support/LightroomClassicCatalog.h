#pragma once

// Generated Lightroom Classic catalogs for the reader's tests: the tables the reader reads, declared
// with Lightroom Classic's own columns in its own order (mostly untyped, as Lightroom declares them),
// and a few helpers that insert the rows most tests need. Anything more particular is inserted with
// plain SQL through `db`.

#include "database/Database.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace quor::testing {

// The CREATE TABLE statements of the Lightroom Classic tables the reader reads, plus the
// Adobe_variablesTable rows of a Lightroom Classic 13 catalog (database version 1300025).
const std::string& lightroomClassicSchema();

struct LightroomImageRow {
    std::int64_t id = 0;
    std::string uuid;
    std::int64_t rootFile = 0;
    std::string fileFormat = "JPG";
    std::optional<std::int64_t> masterImage;
    std::optional<std::string> copyName;
    std::optional<std::string> captureTime;
    std::optional<std::string> originalCaptureTime;
    std::optional<double> fileWidth;
    std::optional<double> fileHeight;
    std::optional<std::int64_t> rating;
    std::int64_t pick = 0;
    std::string colorLabels;
    double touchTime = 0;
    double copyCreationTime = -63113817600;
    std::string orientation = "AB";
};

class LightroomClassicCatalog {
public:
    // Creates the catalog file with the whole schema (rollback journal, as Lightroom leaves a closed
    // catalog).
    explicit LightroomClassicCatalog(const std::filesystem::path& path);

    const std::filesystem::path& path() const { return _path; }
    Database& db() { return *_db; }
    // Closes the connection, so that a reader may open the file.
    void close();

    void addRootFolder(std::int64_t id, const std::string& absolutePath, const std::string& name,
                       const std::optional<std::string>& relativePathFromCatalog);
    void addFolder(std::int64_t id, std::int64_t rootFolder, const std::string& pathFromRoot);
    void addFile(std::int64_t id, std::int64_t folder, const std::string& baseName,
                 const std::string& extension);
    void addImage(const LightroomImageRow& row);
    // An AgVideoInfo row; `duration` is bound as given (a number or a text such as "1001/30").
    void addVideoInfo(std::int64_t id, std::int64_t image, const DatabaseValue& duration);
    void addImport(std::int64_t id, const std::optional<std::string>& importDate,
                   const std::optional<std::string>& name);
    void addImportImage(std::int64_t id, std::int64_t image, std::int64_t import);
    // A collection, collection set or smart collection (creationId given), systemOnly 0.0 or 1.0.
    void addCollection(std::int64_t id, const std::string& creationId, const std::string& name,
                       std::optional<std::int64_t> parent, bool systemOnly = false);
    void addCollectionImage(std::int64_t id, std::int64_t collection, std::int64_t image);
    void addKeyword(std::int64_t id, const std::string& uuid, const std::optional<std::string>& name,
                    const std::optional<std::string>& keywordType, std::optional<std::int64_t> parent);

private:
    std::filesystem::path _path;
    std::optional<Database> _db;
};

} // namespace quor::testing
