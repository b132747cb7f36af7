#pragma once

// What a conversion report names for each object: the kind of object (`CatalogObjectType`) and a
// lightweight reference to one object (`CatalogObjectProxy`) holding the text to show, so the report
// does not keep the objects themselves.

#include "core/Base/Date.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

enum class CatalogObjectType {
    library,
    master,
    version,
    videoMaster,
    videoVersion,
    importSession,
    album,
    face,
    project,
    folder,
    keyword,
    preset,
    adjustment,
    stack,
    preview,
};

namespace catalog_object_type {
const std::vector<CatalogObjectType>& allCases();
// The string-table key ("CatalogObjectType.Master", …), untranslated.
std::string_view key(CatalogObjectType type);
// The translated name; the key when the table has no entry.
std::string localizedName(CatalogObjectType type);
} // namespace catalog_object_type

class CatalogObjectProxy {
public:
    // In the order of the system's cases; equality and hashing cover the case and all payloads.
    enum class Kind {
        library,
        master,
        version,
        videoMaster,
        videoVersion,
        preview,
        importSession,
        album,
        face,
        project,
        folder,
        keyword,
        preset,
        adjustment,
        stack,
        task,
        taskError,
        fileOnDisk,
    };

    // Every case whose payload is one name (videoMaster: the file name). Not for importSession,
    // taskError or fileOnDisk.
    static CatalogObjectProxy named(Kind kind, std::string name);
    static CatalogObjectProxy importSession(Date date);
    static CatalogObjectProxy taskError(std::string name, std::string description,
                                        std::optional<std::string> object = std::nullopt);
    static CatalogObjectProxy fileOnDisk(CatalogObjectProxy reference, std::string path);

    Kind kind() const { return _kind; }
    // name / fileName of the named cases, the task name of taskError, the path of fileOnDisk.
    const std::string& name() const { return _name; }
    const std::optional<Date>& date() const;
    const std::string& description() const { return _description; }
    const std::optional<std::string>& object() const;
    const std::shared_ptr<const CatalogObjectProxy>& reference() const;

    // The "Object Type" column of the report.
    std::string objectTypeText() const;
    // The "Catalog Object" column of the report.
    std::string objectText() const;

    bool operator==(const CatalogObjectProxy& other) const;
    std::size_t hash() const;

private:
    explicit CatalogObjectProxy(Kind kind) : _kind(kind) {}

    // What only some cases carry (an import session's date, a failed task's object, the object of a
    // file on disk), kept apart and shared by copies, so that the usual proxy (a name, or a failed
    // task's name and reason) stays small: a report may list one per photo.
    struct Details {
        std::optional<Date> date;
        std::optional<std::string> object;
        std::shared_ptr<const CatalogObjectProxy> reference;
    };

    Kind _kind;
    std::string _name;
    std::string _description;
    std::shared_ptr<const Details> _details;
};

} // namespace quor

template <>
struct std::hash<quor::CatalogObjectProxy> {
    std::size_t operator()(const quor::CatalogObjectProxy& proxy) const noexcept { return proxy.hash(); }
};
