/*
 * Turns kinds of catalog objects and failed conversion steps into localized texts, and builds the
 * proxies that stand for such objects in a report. Two constant tables, indexed by enumerator
 * value, supply the localization keys and default sentences. The named constructors of
 * CatalogObjectProxy fill a name, an optional identity and, only when needed, a shared block of
 * details; the accessors give empty values when that block is absent. The text methods then choose
 * by kind what to show, and equality and hashing read the same accessors, so a field added to one
 * has to be considered in the other.
 */
#include "catalog-library/Catalogs/Model/CatalogObjectType.h"

#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "core/Localization/Localized.h"

#include <array>
#include <functional>

namespace quor {
namespace {

// One row of kTypes: the localization key and the translator's note that localizedName() passes on
// with it.
struct TypeEntry {
    CatalogObjectType type;
    std::string_view key;
    std::string_view comment;
};

// key() and localizedName() use the enumerator's value as the index, so the rows must stand in the
// order of CatalogObjectType. A row put in the wrong place still compiles and gives another type's
// name. The array size has to grow with the rows.
constexpr std::array<TypeEntry, 15> kTypes{{
    {CatalogObjectType::library, "CatalogObjectType.Library", "Name of the `Library` CatalogObjectType"},
    {CatalogObjectType::master, "CatalogObjectType.Master", "Name of the `Master` CatalogObjectType"},
    {CatalogObjectType::version, "CatalogObjectType.Version", "Name of the `Version` CatalogObjectType"},
    {CatalogObjectType::videoMaster, "CatalogObjectType.VideoMaster",
     "Name of the `VideoMaster` CatalogObjectType"},
    {CatalogObjectType::videoVersion, "CatalogObjectType.VideoVersion",
     "Name of the `VideoVersion` CatalogObjectType"},
    {CatalogObjectType::importSession, "CatalogObjectType.ImportSession",
     "Name of the `ImportSession` CatalogObjectType"},
    {CatalogObjectType::album, "CatalogObjectType.Album", "Name of the `Album` CatalogObjectType"},
    {CatalogObjectType::face, "CatalogObjectType.Face", "Name of the `Face` CatalogObjectType"},
    {CatalogObjectType::project, "CatalogObjectType.Project", "Name of the `Project` CatalogObjectType"},
    {CatalogObjectType::folder, "CatalogObjectType.Folder", "Name of the `Folder` CatalogObjectType"},
    {CatalogObjectType::keyword, "CatalogObjectType.Keyword", "Name of the `Keyword` CatalogObjectType"},
    {CatalogObjectType::preset, "CatalogObjectType.Preset", "Name of the `Preset` CatalogObjectType"},
    {CatalogObjectType::adjustment, "CatalogObjectType.Adjustment",
     "Name of the `Adjustment` CatalogObjectType"},
    {CatalogObjectType::stack, "CatalogObjectType.Stack", "Name of the `Stack` CatalogObjectType"},
    {CatalogObjectType::preview, "CatalogObjectType.Preview", "Name of the `Preview` CatalogObjectType"},
}};

// Maps a proxy's kind to the catalog type whose name it shows. The kinds without a catalog type
// give nothing, and objectTypeText() then finds their wording elsewhere.
std::optional<CatalogObjectType> objectTypeOf(CatalogObjectProxy::Kind kind) {
    using K = CatalogObjectProxy::Kind;
    // There is no default case, so a compiler that checks switches over enumerations can report a
    // kind added without a decision here.
    switch (kind) {
    case K::library:
        return CatalogObjectType::library;
    case K::master:
        return CatalogObjectType::master;
    case K::version:
        return CatalogObjectType::version;
    case K::videoMaster:
        return CatalogObjectType::videoMaster;
    case K::videoVersion:
        return CatalogObjectType::videoVersion;
    case K::preview:
        return CatalogObjectType::preview;
    case K::importSession:
        return CatalogObjectType::importSession;
    case K::album:
        return CatalogObjectType::album;
    case K::face:
        return CatalogObjectType::face;
    case K::project:
        return CatalogObjectType::project;
    case K::folder:
        return CatalogObjectType::folder;
    case K::keyword:
        return CatalogObjectType::keyword;
    case K::preset:
        return CatalogObjectType::preset;
    case K::adjustment:
        return CatalogObjectType::adjustment;
    case K::stack:
        return CatalogObjectType::stack;
    case K::task:
    case K::taskError:
    case K::fileOnDisk:
        return std::nullopt;
    }
    // Reached only by a value outside the listed enumerators; without it the function could end
    // without returning.
    return std::nullopt;
}

// Mixes one value into the running hash. The shifted seed takes part, so order matters: a name "a"
// with a description "b" normally hashes differently from the reverse.
void combine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

} // namespace

namespace catalog_object_type {

// The list is built on the first call, in the row order of kTypes, and the same vector is returned
// from then on. Initialization of a local static is thread-safe, so concurrent first calls build
// it once.
const std::vector<CatalogObjectType>& allCases() {
    static const std::vector<CatalogObjectType> cases = [] {
        std::vector<CatalogObjectType> result;
        for (const auto& e : kTypes)
            result.push_back(e.type);
        return result;
    }();
    return cases;
}

// The index is not checked; a value cast from an unknown number would read outside the table.
std::string_view key(CatalogObjectType type) {
    return kTypes[static_cast<std::size_t>(type)].key;
}

std::string localizedName(CatalogObjectType type) {
    const auto& e = kTypes[static_cast<std::size_t>(type)];
    return localized(e.key, e.comment);
}

} // namespace catalog_object_type

namespace task_subject {

namespace {

// One row of kSubjects: a key and default text for the subject's name, and a second pair for the
// sentence that reports its failure. The default texts are passed to localized() together with
// their keys.
struct SubjectEntry {
    TaskSubject::Kind kind;
    std::string_view nameKey;
    std::string_view name;
    std::string_view sentenceKey;
    std::string_view sentence;
};

// In the order of TaskSubject::Kind. Each sentence takes the subject's name, then the reason.
constexpr std::array<SubjectEntry, 18> kSubjects{{
    {TaskSubject::Kind::album, "TaskSubject.Album", "Album", "TaskSubject.Album.Failed",
     "The album '%1$@' could not be written: %2$@"},
    {TaskSubject::Kind::project, "TaskSubject.Project", "Project", "TaskSubject.Project.Failed",
     "The project '%1$@' could not be written: %2$@"},
    {TaskSubject::Kind::folder, "TaskSubject.Folder", "Folder", "TaskSubject.Folder.Failed",
     "The folder '%1$@' could not be written: %2$@"},
    {TaskSubject::Kind::photo, "TaskSubject.Photo", "Photo", "TaskSubject.Photo.Failed",
     "The photo '%1$@' could not be written: %2$@"},
    {TaskSubject::Kind::version, "TaskSubject.Version", "Version", "TaskSubject.Version.Failed",
     "The version '%1$@' could not be written: %2$@"},
    {TaskSubject::Kind::video, "TaskSubject.Video", "Video", "TaskSubject.Video.Failed",
     "The video '%1$@' could not be written: %2$@"},
    {TaskSubject::Kind::keyword, "TaskSubject.Keyword", "Keyword", "TaskSubject.Keyword.Failed",
     "The keyword '%1$@' could not be written: %2$@"},
    {TaskSubject::Kind::keywords, "TaskSubject.Keywords", "Keywords", "TaskSubject.Keywords.Failed",
     "The keywords could not be written: %2$@"},
    {TaskSubject::Kind::importSession, "TaskSubject.ImportSession", "Import",
     "TaskSubject.ImportSession.Failed", "The import '%1$@' could not be written: %2$@"},
    {TaskSubject::Kind::stack, "TaskSubject.Stack", "Stack", "TaskSubject.Stack.Failed",
     "The stack of '%1$@' could not be written: %2$@"},
    {TaskSubject::Kind::faces, "TaskSubject.Faces", "Faces", "TaskSubject.Faces.Failed",
     "The faces of '%1$@' could not be written: %2$@"},
    {TaskSubject::Kind::preview, "TaskSubject.Preview", "Preview", "TaskSubject.Preview.Failed",
     "No preview of '%1$@' could be written: %2$@"},
    {TaskSubject::Kind::edits, "TaskSubject.Edits", "Edits", "TaskSubject.Edits.Failed",
     "The edits of '%1$@' could not be written: %2$@"},
    {TaskSubject::Kind::sidecar, "TaskSubject.Sidecar", "Sidecar", "TaskSubject.Sidecar.Failed",
     "The sidecar of '%1$@' could not be written: %2$@"},
    {TaskSubject::Kind::fileCopy, "TaskSubject.FileCopy", "File", "TaskSubject.FileCopy.Failed",
     "The file '%1$@' could not be copied: %2$@"},
    {TaskSubject::Kind::destinationFolder, "TaskSubject.DestinationFolder", "Folder on disk",
     "TaskSubject.DestinationFolder.Failed", "The folder '%1$@' could not be made: %2$@"},
    {TaskSubject::Kind::volume, "TaskSubject.Volume", "Volume", "TaskSubject.Volume.Failed",
     "The volume '%1$@' could not be written: %2$@"},
    {TaskSubject::Kind::position, "TaskSubject.Position", "Position", "TaskSubject.Position.Failed",
     "The position of '%1$@' could not be written into its file: %2$@"},
}};

// Relies on the rows following the order of TaskSubject::Kind, and on a valid enumerator, since
// the index is not checked.
const SubjectEntry& entryOf(TaskSubject::Kind kind) {
    return kSubjects[static_cast<std::size_t>(kind)];
}

// `format` with each "%1$@" and "%2$@" as the argument it numbers and each "%@" as the next one; the
// arguments are inserted as they are, never read as formats.
std::string filled(std::string_view format, const std::array<std::string_view, 2>& arguments) {
    std::string out;
    // Counts only the unnumbered "%@" placeholders; numbered ones neither use nor advance it.
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const std::string_view rest = format.substr(i);
        // Numbered placeholders let a translation put the reason before the name. With "Rome" and
        // "disk full", "The album '%1$@' could not be written: %2$@" becomes "The album 'Rome'
        // could not be written: disk full".
        if (rest.starts_with("%1$@") || rest.starts_with("%2$@")) {
            out.append(arguments[rest[1] == '1' ? 0 : 1]);
            // The placeholder has four characters; the loop's own increment skips the fourth.
            i += 3;
        } else if (rest.starts_with("%@")) {
            // A third "%@" has no argument left: it is dropped from the text and nothing takes its
            // place.
            if (next < arguments.size())
                out.append(arguments[next++]);
            i += 1;
        } else {
            // Anything else is copied byte by byte, including a lone "%" and the parts of a UTF-8
            // character.
            out.push_back(format[i]);
        }
    }
    return out;
}

} // namespace

// Without a kind the step is known only as a step of the conversion, so a general name stands in
// for the subject's.
std::string localizedKindName(std::optional<TaskSubject::Kind> kind) {
    if (!kind)
        return localized("TaskSubject.Step", "The report's object type of a failed step of the conversion",
                         "Conversion step");
    const auto& entry = entryOf(*kind);
    return localized(entry.nameKey, "The report's object type of a failed step writing this kind of object",
                     entry.name);
}

// Chooses the sentence by what is known: kind and name, only one of them, or neither. The two
// cases without a kind come first because the table lookup below dereferences it.
std::string failureSentence(std::optional<TaskSubject::Kind> kind, const std::string& name,
                            const std::string& reason) {
    if (!kind && !name.empty())
        return filled(localized("TaskSubject.Step.FailedFor",
                                "A failed step of the conversion. Takes 2 %@ parameters: what it wrote and "
                                "the reason",
                                "A step of the conversion failed for '%1$@': %2$@"),
                      {name, reason});
    // Here the name is empty as well, so the reason is the first argument and fills the single
    // "%@". The empty second argument only completes the pair.
    if (!kind)
        return filled(localized("TaskSubject.Step.Failed",
                                "A failed step of the conversion. Takes 1 %@ parameter that is the reason",
                                "A step of the conversion failed: %@"),
                      {reason, {}});
    // The keywords of one photo, or the whole tree.
    if (*kind == TaskSubject::Kind::keywords && !name.empty())
        return filled(localized("TaskSubject.Keywords.FailedOf",
                                "A failed step of the conversion. Takes 2 %@ parameters: the name of the "
                                "photo and the reason",
                                "The keywords of '%1$@' could not be written: %2$@"),
                      {name, reason});
    // Keywords without a name arrive here too. Their sentence has only "%2$@", so the empty name
    // leaves no empty quotes behind.
    const auto& entry = entryOf(*kind);
    return filled(localized(entry.sentenceKey,
                            "A failed step of the conversion. Takes 2 %@ parameters: the name of what it "
                            "wrote and the reason",
                            entry.sentence),
                  {name, reason});
}

} // namespace task_subject

// A proxy that names a photo costs the same as one that names anything else, with no allocation of its
// own: the report keeps one per row, and a large library has rows for most of its photos.
static_assert(sizeof(CatalogObjectProxy) <= 8 + 2 * sizeof(std::string) + sizeof(std::shared_ptr<int>));

// Sets no identity and allocates no details, so identity() gives nothing and the other accessors
// give their empty values.
CatalogObjectProxy CatalogObjectProxy::named(Kind kind, std::string name) {
    CatalogObjectProxy proxy(kind);
    proxy._name = std::move(name);
    return proxy;
}

// The identity goes into the proxy's own fields, not into the details block, which keeps a named
// photo free of that allocation.
CatalogObjectProxy CatalogObjectProxy::named(Kind kind, std::string name, SourceIdentity identity) {
    CatalogObjectProxy proxy = named(kind, std::move(name));
    proxy._identified = true;
    proxy._identityOf = identity.of;
    proxy._uuid = std::move(identity.uuid);
    return proxy;
}

// The UUID tells apart two photos with the same default description: their proxies show the same
// text but do not compare equal.
CatalogObjectProxy CatalogObjectProxy::of(const MasterDefinition& master) {
    return named(Kind::master, master.defaultDescription(), {SourceIdentity::Of::master, master.uuid()});
}

CatalogObjectProxy CatalogObjectProxy::of(const VideoMasterDefinition& video) {
    return named(Kind::videoMaster, video.defaultDescription(), {SourceIdentity::Of::video, video.uuid()});
}

// The name stays empty; objectText() makes the visible text from the date.
CatalogObjectProxy CatalogObjectProxy::importSession(Date date) {
    CatalogObjectProxy proxy(Kind::importSession);
    proxy._details = std::make_shared<const Details>(Details{date, {}, std::nullopt, nullptr, std::nullopt});
    return proxy;
}

// The name given here is the step's own. The text methods leave it out and show the object,
// subject and description instead, though it still counts in equality and hashing.
CatalogObjectProxy CatalogObjectProxy::taskError(std::string name, std::string description,
                                                 std::optional<std::string> object,
                                                 std::optional<TaskSubject::Kind> subject,
                                                 std::optional<SourceIdentity> identity) {
    CatalogObjectProxy proxy(Kind::taskError);
    proxy._name = std::move(name);
    if (identity) {
        proxy._identified = true;
        proxy._identityOf = identity->of;
        proxy._uuid = std::move(identity->uuid);
    }
    // An empty description with neither object nor subject needs no details block. The accessors
    // then return the same empty values that a block would have held, so comparison does not
    // depend on whether one was made.
    if (!description.empty() || object || subject)
        proxy._details = std::make_shared<const Details>(
            Details{std::nullopt, std::move(description), std::move(object), nullptr, subject});
    return proxy;
}

// Keeps the path as the name and the catalog object the file belongs to as the reference. The
// proxy has no identity of its own; identity() asks the reference.
CatalogObjectProxy CatalogObjectProxy::fileOnDisk(CatalogObjectProxy reference, std::string path) {
    CatalogObjectProxy proxy(Kind::fileOnDisk);
    proxy._details = std::make_shared<const Details>(
        Details{std::nullopt,
                {},
                std::nullopt,
                std::make_shared<const CatalogObjectProxy>(std::move(reference)),
                std::nullopt});
    proxy._name = std::move(path);
    return proxy;
}

const std::optional<Date>& CatalogObjectProxy::date() const {
    // The accessor returns a reference, so the empty value needs a lifetime beyond the call; a
    // temporary would leave it dangling. The accessors below do the same.
    static const std::optional<Date> none;
    return _details ? _details->date : none;
}

const std::optional<std::string>& CatalogObjectProxy::object() const {
    static const std::optional<std::string> none;
    return _details ? _details->object : none;
}

const std::shared_ptr<const CatalogObjectProxy>& CatalogObjectProxy::reference() const {
    static const std::shared_ptr<const CatalogObjectProxy> none;
    return _details ? _details->reference : none;
}

const std::optional<TaskSubject::Kind>& CatalogObjectProxy::subject() const {
    static const std::optional<TaskSubject::Kind> none;
    return _details ? _details->subject : none;
}

const std::string& CatalogObjectProxy::description() const {
    static const std::string none;
    return _details ? _details->description : none;
}

std::optional<SourceIdentity> CatalogObjectProxy::identity() const {
    // The reference comes first, so a file on disk made for a photo with the UUID "A1" reports
    // that photo's identity. References that are files themselves are followed in turn.
    if (_details && _details->reference)
        return _details->reference->identity();
    if (!_identified)
        return std::nullopt;
    return SourceIdentity{_identityOf, _uuid};
}

// Tries the catalog type first, then the file on disk; what remains are the two task kinds, named
// by their subject.
std::string CatalogObjectProxy::objectTypeText() const {
    if (auto type = objectTypeOf(_kind))
        return catalog_object_type::localizedName(*type);
    if (_kind == Kind::fileOnDisk)
        return localized("CatalogObjectType.FileOnDisk",
                         "Name of the `FileOnDisk` CatalogObjectType -> File on disk");
    // task, taskError: what the step wrote, never the step's own name.
    return task_subject::localizedKindName(subject());
}

// Gives the object's own text, which depends on the kind. For a file on disk that is the text of
// the referenced object, not the path.
std::string CatalogObjectProxy::objectText() const {
    switch (_kind) {
    case Kind::importSession:
        // Date::iso8601() is UTC with milliseconds, whatever the user's time zone and locale.
        return "Import " + (date() ? date()->iso8601() : std::string());
    // A plain task knows no object it was writing, so the text is empty rather than the step's
    // name.
    case Kind::task:
        return {};
    case Kind::taskError:
        // A failed step that recorded no object gives an empty text, not its own name.
        return object().value_or(std::string());
    case Kind::fileOnDisk:
        return reference() ? reference()->objectText() : std::string();
    default:
        return _name;
    }
}

// Gives a sentence for the two task kinds and an empty text for the others, which report no
// failure.
std::string CatalogObjectProxy::failureText() const {
    switch (_kind) {
    // With neither kind nor name, failureSentence() takes its most general form; the default texts
    // give "A step of the conversion failed: the reason is not known".
    case Kind::task:
        return task_subject::failureSentence(std::nullopt, {},
                                             localized("TaskSubject.UnknownReason",
                                                       "The reason of a failed step that gave none",
                                                       "the reason is not known"));
    case Kind::taskError:
        // An absent object is passed as an empty name, which failureSentence() reads as not known.
        // The subject keywords with the object "IMG_1" names that photo; without an object the
        // sentence speaks of the keywords as a whole.
        return task_subject::failureSentence(subject(), object().value_or(std::string()), description());
    default:
        return {};
    }
}

// Compares contents through the accessors, never the addresses of the details, so two proxies
// built separately from the same values are equal.
bool CatalogObjectProxy::operator==(const CatalogObjectProxy& other) const {
    if (_kind != other._kind || _name != other._name || description() != other.description() ||
        object() != other.object() || subject() != other.subject() || identity() != other.identity())
        return false;
    const auto& date = this->date();
    const auto& otherDate = other.date();
    // Settles presence first: a missing date differs from any date, and after this test a set date
    // means that both can be dereferenced.
    if (date.has_value() != otherDate.has_value())
        return false;
    if (date && date->timeIntervalSinceReferenceDate() != otherDate->timeIntervalSinceReferenceDate())
        return false;
    const auto& reference = this->reference();
    const auto& otherReference = other.reference();
    // Both sides must have a reference or both must lack one; only then can the last line compare
    // the referenced proxies, again by content.
    if (static_cast<bool>(reference) != static_cast<bool>(otherReference))
        return false;
    return !reference || *reference == *otherReference;
}

// Uses only values that operator== compares, so equal proxies get equal hashes. A value added here
// but not there would break that, and hashed containers would miss entries.
std::size_t CatalogObjectProxy::hash() const {
    std::size_t seed = static_cast<std::size_t>(_kind);
    combine(seed, std::hash<std::string>()(_name));
    combine(seed, std::hash<std::string>()(description()));
    // An absent optional part mixes in nothing. Two unequal proxies may therefore collide, which
    // equality resolves.
    if (const auto& object = this->object())
        combine(seed, std::hash<std::string>()(*object));
    if (const auto& subject = this->subject())
        combine(seed, std::hash<int>()(static_cast<int>(*subject) + 1));
    // Hashes the same number of seconds that operator== compares.
    if (const auto& date = this->date())
        combine(seed, std::hash<double>()(date->timeIntervalSinceReferenceDate()));
    if (const auto& identity = this->identity()) {
        combine(seed, std::hash<int>()(static_cast<int>(identity->of) + 1));
        combine(seed, std::hash<std::string>()(identity->uuid));
    }
    if (const auto& reference = this->reference())
        combine(seed, reference->hash());
    return seed;
}

} // namespace quor
