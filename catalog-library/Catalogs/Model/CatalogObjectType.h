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

// What a step of a conversion writes, as the user knows it, so that the report of its failure says
// what failed ("The album 'Trip' could not be written: …") and never names the step itself. Only the
// keywords (a tree written whole) go without a name.
struct TaskSubject {
    enum class Kind {
        album,
        project,
        folder,
        photo,
        version,
        video,
        keyword,
        keywords,
        importSession,
        stack,
        faces,
        preview,
        edits,
        sidecar,
        fileCopy,
        destinationFolder,
        volume,
        position,
    };
    Kind kind;
    std::string name;
};

namespace task_subject {
// The report's "Object Type" of a failed step writing such a subject ("Album", "File", …); of a
// step that writes nothing the user knows by name ("Conversion step") without one.
std::string localizedKindName(std::optional<TaskSubject::Kind> kind);
// "The album 'Trip' could not be written: <reason>", …; without a kind "A step of the conversion
// failed for '<name>': <reason>", or without a name either "A step of the conversion failed: <reason>".
std::string failureSentence(std::optional<TaskSubject::Kind> kind, const std::string& name,
                            const std::string& reason);
} // namespace task_subject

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
    // A failed step: `name` the task's own name and `description` the reason, both kept for logs and
    // tests and never shown as they are (the report shows failureText()); `object` what it wrote,
    // as `subject` names its kind when it says.
    static CatalogObjectProxy taskError(std::string name, std::string description,
                                        std::optional<std::string> object = std::nullopt,
                                        std::optional<TaskSubject::Kind> subject = std::nullopt);
    static CatalogObjectProxy fileOnDisk(CatalogObjectProxy reference, std::string path);

    Kind kind() const { return _kind; }
    // name / fileName of the named cases, the task name of taskError, the path of fileOnDisk.
    const std::string& name() const { return _name; }
    const std::optional<Date>& date() const;
    const std::string& description() const { return _description; }
    const std::optional<std::string>& object() const;
    const std::shared_ptr<const CatalogObjectProxy>& reference() const;
    // The kind of what a failed step wrote, when it said.
    const std::optional<TaskSubject::Kind>& subject() const;

    // The "Object Type" column of the report (of a failed step, the kind of what it wrote).
    std::string objectTypeText() const;
    // The "Catalog Object" column of the report (of a failed step, what it wrote).
    std::string objectText() const;
    // Of a failed step (task, taskError): what failed and why, in one sentence
    // (task_subject::failureSentence); empty for the other cases.
    std::string failureText() const;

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
        std::optional<TaskSubject::Kind> subject;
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
