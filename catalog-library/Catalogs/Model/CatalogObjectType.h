#pragma once

// What a conversion report names for each object: the kind of object (`CatalogObjectType`) and a
// lightweight reference to one object (`CatalogObjectProxy`) holding the text to show, so the report
// does not keep the objects themselves.

#include "core/Base/Date.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

class MasterDefinition;
class VideoMasterDefinition;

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

// Which object of the source a report's object is, by identity rather than by name, so that the
// report can tell two photos of one name apart (a library may hold many "IMG_0001.HEIC"): a master, a
// version, a video or a video's version by its uuid, or the second file of a raw + JPEG pair kept
// with its photo (`pairedFile`) by the uuid of the pair's master.
struct SourceIdentity {
    enum class Of : std::uint8_t { master, version, video, videoVersion, pairedFile };
    Of of;
    std::string uuid;
    bool operator==(const SourceIdentity&) const = default;
};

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
    // The photo or video of the source the step writes, when it knows which: its failure is then that
    // photo's row in the report.
    std::optional<SourceIdentity> identity = std::nullopt;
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
    // In the order of the system's cases; equality and hashing cover the case, all payloads and the
    // identity (two photos of one name are two objects).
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
    // The same, naming the source's object of that identity.
    static CatalogObjectProxy named(Kind kind, std::string name, SourceIdentity identity);
    // A master (kind master) or a video (videoMaster) of the source, named as the photographer knows
    // it (its defaultDescription()), with its identity.
    static CatalogObjectProxy of(const MasterDefinition& master);
    static CatalogObjectProxy of(const VideoMasterDefinition& video);
    static CatalogObjectProxy importSession(Date date);
    // A failed step: `name` the task's own name and `description` the reason, both kept for logs and
    // tests and never shown as they are (the report shows failureText()); `object` what it wrote,
    // as `subject` names its kind when it says, and `identity` the source's photo or video it wrote
    // when it knows which.
    static CatalogObjectProxy taskError(std::string name, std::string description,
                                        std::optional<std::string> object = std::nullopt,
                                        std::optional<TaskSubject::Kind> subject = std::nullopt,
                                        std::optional<SourceIdentity> identity = std::nullopt);
    static CatalogObjectProxy fileOnDisk(CatalogObjectProxy reference, std::string path);

    Kind kind() const { return _kind; }
    // name / fileName of the named cases, the task name of taskError, the path of fileOnDisk.
    const std::string& name() const { return _name; }
    const std::optional<Date>& date() const;
    const std::string& description() const;
    const std::optional<std::string>& object() const;
    const std::shared_ptr<const CatalogObjectProxy>& reference() const;
    // The kind of what a failed step wrote, when it said.
    const std::optional<TaskSubject::Kind>& subject() const;
    // The source's object this one names, when its maker said (of a file on disk, its object's).
    std::optional<SourceIdentity> identity() const;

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

    // What only some cases carry (an import session's date, a failed task's reason and object, the
    // object of a file on disk), kept apart and shared by copies, so that the usual proxy (a name, with
    // the identity of its photo where it names one) stays small and makes no allocation of its own: a
    // report may list one per photo, several for a photo whose file is not here.
    struct Details {
        std::optional<Date> date;
        std::string description;
        std::optional<std::string> object;
        std::shared_ptr<const CatalogObjectProxy> reference;
        std::optional<TaskSubject::Kind> subject;
    };

    Kind _kind;
    bool _identified = false;
    SourceIdentity::Of _identityOf = SourceIdentity::Of::master;
    std::string _name;
    std::string _uuid;
    std::shared_ptr<const Details> _details;
};

} // namespace quor

template <>
struct std::hash<quor::CatalogObjectProxy> {
    std::size_t operator()(const quor::CatalogObjectProxy& proxy) const noexcept { return proxy.hash(); }
};
