#pragma once

// The template family's reader: the skeleton a new reader starts from (docs/adding-a-family.md). It
// reads the catalogs the template writer writes (TemplateCatalogCreator.h) on the pooled reader
// base, which opens the source read-only in place or reads a private copy, never writing the
// source. Masters and versions are read once, at load, into plain entity values.

#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "catalog-library/Catalogs/Model/CatalogFamily.h"
#include "catalog-library/Catalogs/Model/CatalogHelper.h"
#include "catalog-library/Catalogs/ReaderBase/GRDBDatabaseCatalogHelper.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quor {

// The entities: every member an entity interface leaves to its readers, and nothing else.
struct TemplateMaster final : public MasterDefinition {
    std::string _uuid;
    std::optional<std::string> _fileName;
    std::optional<std::string> _path;

    std::string uuid() const override { return _uuid; }
    std::optional<std::string> fileName() const override { return _fileName; }
    std::optional<std::string> masterPath() const override { return _path; }
    bool isTrulyRaw() const override { return false; }
};

struct TemplateVersion final : public VersionDefinition {
    std::string _uuid;
    std::string _masterUuid;
    std::optional<std::string> _name;
    std::optional<std::string> _masterPath;
    bool _isMasterVersion = false;

    std::string uuid() const override { return _uuid; }
    std::optional<std::string> masterPath() const override { return _masterPath; }
    bool isMasterVersion() const override { return _isMasterVersion; }
    std::optional<std::string> masterUuid() const override { return _masterUuid; }
    std::optional<std::string> versionName() const override { return _name; }
};

class TemplateCatalogHelper : public GRDBDatabaseCatalogHelper, public virtual HasVersions {
public:
    using HasMasters::masters;
    using HasVersions::versions;

    // The registry row's reader maker for a kind the template stands in for: the reader of the file
    // at `location`, or why it cannot be made.
    [[nodiscard]] static CatalogReaderMaker maker(CatalogType type);

    explicit TemplateCatalogHelper(CatalogType type) : _type(type) {}

    // --- The reader base's operations every reader answers.
    std::optional<std::filesystem::path> mainDatabaseUrl() const override { return catalogUrl; }
    std::optional<std::filesystem::path> walDatabaseUrl() const override {
        auto wal = catalogUrl;
        wal += "-wal";
        return wal;
    }
    bool shouldCopyDatabase(CatalogLoadingHint hint) override {
        return hint == CatalogLoadingHint::forceCopy;
    }
    bool isCurrentlyOpenInApp() override { return false; }
    bool catalogIsAPackage() const override { return false; }
    CatalogType getCatalogType() const override { return _type; }
    std::string getCatalogName() const override { return catalogUrl.stem().string(); }
    CatalogInfo getInfo() override;
    std::shared_ptr<const CatalogSignature> signature() override;

    // --- HasMasters, HasVersions
    std::set<std::string> masterIds() override;
    Masters masters(const CancellationRef& cancellation) override;
    std::shared_ptr<MasterDefinition> master(const std::string& uuid) override;
    Versions versions(const CancellationRef& cancellation) override;
    std::optional<Versions> versions(const MasterDefinition& master) override;
    std::shared_ptr<VersionDefinition> version(const std::string& uuid) override;

protected:
    // Opens the database through the base, then reads the two tables.
    bool performLoad(CatalogLoadingHint hint) override;

private:
    CatalogType _type;
    std::vector<std::shared_ptr<TemplateMaster>> _masters;
    std::vector<std::shared_ptr<TemplateVersion>> _versions;
    std::map<std::string, std::shared_ptr<TemplateMaster>> _mastersById;
};

} // namespace quor
