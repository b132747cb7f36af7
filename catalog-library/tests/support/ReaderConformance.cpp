/*
 * Checks a catalog reader against its own answers and returns the problems as text; an empty list
 * means that no check had anything to report. checkReaderAnswers finds the reader's capabilities
 * by dynamic_cast, reads its lists into one Catalog, and compares look-ups, links between objects,
 * summary counts and paths with those lists. The Catalog is filled while the checks run, so their
 * order matters: later checks rely on what earlier ones stored. checkReaderConformance runs these
 * checks on a first reader, keeps its answers as a Baseline, and then puts freshly loaded readers
 * through cancelled and failed reads, after which full reads must match that Baseline.
 */
#include "catalog-library/tests/support/ReaderConformance.h"

#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/Catalogs/Model/CatalogFaces.h"
#include "catalog-library/Catalogs/Model/CatalogHelperWithProgress.h"
#include "catalog-library/Catalogs/Model/CatalogInfo.h"
#include "catalog-library/Catalogs/Model/CatalogPreviews.h"
#include "catalog-library/Catalogs/Model/HasVolumes.h"
#include "core/Base/Date.h"

#include <fmt/format.h>

#include <atomic>
#include <exception>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

namespace quor::testing {

namespace {

// An identifier no reader hands out: look-ups must answer nothing for it.
constexpr std::string_view kUnknownIdentifier = "reader-conformance-no-such-object";

// Gathers problems in the order they are found. The checks share one instance by reference and
// carry on after adding an entry, so a single run can report several independent problems.
class Problems {
public:
    void add(std::string_view check, const std::string& where, const std::string& what) {
        // A null entry in the list of masters, for example, becomes "[answers] masters: lists a
        // null object".
        _list.push_back(fmt::format("[{}] {}: {}", check, where, what));
    }
    // Moves the strings out instead of copying them, so it is called once, after the last check
    // that writes to this instance.
    std::vector<std::string> take() { return std::move(_list); }

private:
    std::vector<std::string> _list;
};

// Throws the stored exception again to get at its text, since an exception_ptr gives no direct
// access to the object it holds. The pointer must not be null; the callers pass
// std::current_exception() from inside a catch block.
std::string failureText(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        // The text is copied into the returned string while the exception object is still alive.
        return error.what();
    } catch (...) {
        return "an exception that is no std::exception";
    }
}

// Runs one query of the reader; a throw is a problem of `check` at `where`, and the answer is then
// absent.
template <class F>
auto asking(Problems& problems, std::string_view check, const std::string& where, F&& query)
    -> std::optional<decltype(query())> {
    try {
        // The answer is wrapped in one more optional. For a query that itself returns an optional,
        // the outer level tells whether the call came back and the inner one whether the reader
        // had an answer, which is why callers test both `found` and `*found`.
        return query();
    } catch (...) {
        problems.add(check, where, "threw: " + failureText(std::current_exception()));
        return std::nullopt;
    }
}

// An absent value gets a mark of its own, so losing a value between two reads shows as a change:
// an absent width is written "-", a width of zero "0".
template <class T>
std::string text(const std::optional<T>& value) {
    if (!value)
        return "-";
    // Dates are written as seconds since 1970 with three decimals, so 12.3456 becomes "12.346" and
    // smaller differences do not count as a change. The branch is chosen at compile time, so Date
    // needs no formatter of its own.
    if constexpr (std::is_same_v<T, Date>)
        return fmt::format("{:.3f}", value->timeIntervalSince1970());
    else
        return fmt::format("{}", *value);
}

// An empty list gives an empty string, which differences() relies on to say that two reads agree.
std::string joined(const std::vector<std::string>& items) {
    return fmt::format("{}", fmt::join(items, ", "));
}

// What the interfaces answer about one object: two reads of the same catalog answer the same.
std::string answersOf(const MasterDefinition& master) {
    // This text is what two reads are compared by, so a property takes part in the comparison only
    // if it is written here. The labels let a problem text show which value changed.
    return fmt::format(
        "fileName={} path={} captured={} session={} raw={} file={}x{} pixels={}x{} rotation={} "
        "format={} original={}",
        text(master.fileName()), text(master.masterPath()), text(master.captureDate()),
        text(master.importSessionUuid()), master.isTrulyRaw(), text(master.fileWidth()),
        text(master.fileHeight()), text(master.pixelWidth()), text(master.pixelHeight()),
        text(master.rotation()), master.fileFormat(), text(master.originalFileName()));
}

std::string answersOf(const VersionDefinition& version) {
    // The master's identifier is part of the text, so a version that names another master on a
    // later read counts as changed.
    return fmt::format("master={} name={} path={} captured={} isMaster={} rotation={} pixels={}x{} "
                       "masterFile={}x{}",
                       text(version.masterUuid()), text(version.versionName()), text(version.masterPath()),
                       text(version.captureDate()), version.isMasterVersion(), text(version.rotation()),
                       text(version.pixelWidth()), text(version.pixelHeight()),
                       text(version.masterFileWidth()), text(version.masterFileHeight()));
}

std::string answersOf(const VideoMasterDefinition& video) {
    return fmt::format("fileName={} path={} captured={} session={} name={} duration={} frame={}x{} "
                       "rotation={} size={}",
                       text(video.fileName()), text(video.videoPath()), text(video.captureDate()),
                       text(video.importSessionUuid()), text(video.name()), text(video.duration()),
                       text(video.fileWidth()), text(video.fileHeight()), text(video.rotation()),
                       text(video.fileSize()));
}

std::string answersOf(const VideoVersionDefinition& version) {
    // No owning video is named here; checkVideos works out the ownership by asking each video for
    // its versions.
    return fmt::format("name={} isMaster={} rotation={}", text(version.versionName()),
                       version.isMasterVersion(), text(version.rotation()));
}

// One list query's answer: the identifiers in the reader's order and what is answered about each.
struct Snapshot {
    // Repeats are kept: an identifier the reader lists twice stands here twice, but only once in
    // `answers`.
    std::vector<std::string> order;
    // Keyed by identifier, so that differences() can match the objects of two reads whatever their
    // order.
    std::map<std::string, std::string> answers;
    std::size_t size() const { return order.size(); }
};

// Null entries are passed over without a problem, because identifiers() already reports them when
// the lists are checked. The item type picks the answersOf overload, so listing a further type of
// object needs an overload for it.
template <class List>
Snapshot snapshotOf(const List& list) {
    Snapshot snapshot;
    for (const auto& item : list) {
        if (!item)
            continue;
        snapshot.order.push_back(item->uuid());
        // If an identifier is listed more than once, the answers of its last object stay.
        snapshot.answers[item->uuid()] = answersOf(*item);
    }
    return snapshot;
}

// A list query that takes a cancellation object; nothing when the reader lacks the capability.
struct ListQuery {
    // Points to a string literal in listQueries(), so it stays valid as a key of Baseline::lists.
    std::string_view name;
    // Called with a null cancellation for a full read. A Snapshot without objects means that the
    // reader answered an empty list, which is not the same as no Snapshot at all.
    std::function<std::optional<Snapshot>(CatalogHelper&, const CancellationRef&)> read;
};

// The baseline, the cancelled reads, the failed reads and the full reads after them all loop over
// this table, so a query added here takes part in each of them.
const std::vector<ListQuery>& listQueries() {
    static const std::vector<ListQuery> queries{
        {"masters",
         [](CatalogHelper& reader, const CancellationRef& cancellation) -> std::optional<Snapshot> {
             // The cast gives null when the reader does not implement the interface. That is no
             // problem in itself: the query is then left out of the baseline, and the later checks
             // skip it.
             auto* capability = dynamic_cast<HasMasters*>(&reader);
             if (!capability)
                 return std::nullopt;
             return snapshotOf(capability->masters(cancellation));
         }},
        {"versions",
         [](CatalogHelper& reader, const CancellationRef& cancellation) -> std::optional<Snapshot> {
             auto* capability = dynamic_cast<HasVersions*>(&reader);
             if (!capability)
                 return std::nullopt;
             return snapshotOf(capability->versions(cancellation));
         }},
        {"videos",
         [](CatalogHelper& reader, const CancellationRef& cancellation) -> std::optional<Snapshot> {
             auto* capability = dynamic_cast<HasVideos*>(&reader);
             if (!capability)
                 return std::nullopt;
             return snapshotOf(capability->videos(cancellation));
         }},
        {"video versions",
         [](CatalogHelper& reader, const CancellationRef& cancellation) -> std::optional<Snapshot> {
             auto* capability = dynamic_cast<HasVideoVersions*>(&reader);
             if (!capability)
                 return std::nullopt;
             return snapshotOf(capability->videoVersions(cancellation));
         }},
    };
    return queries;
}

// The six counts a conversion takes from the summary as its expected result.
std::string countsOf(CatalogHelper& reader) {
    // The summary is fetched once, so that the six numbers belong to the same answer.
    const CatalogInfo info = reader.getInfo();
    // An absent video count is written as -1, so a summary that loses it differs from one that
    // counts zero videos.
    return fmt::format("masters={} versions={} videos={} video versions={} albums={} faces={}",
                       info.masterCount(reader.configuration()), info.versionCount(reader.configuration()),
                       info.videoCount ? info.videoCount->totalVideoCount() : -1,
                       info.videoCount ? info.videoCount->versionCount : -1, info.albumCount, info.faceCount);
}

// How a later full read differs from the first one; empty when it answers the same.
std::string differences(const Snapshot& expected, const Snapshot& actual) {
    // Objects are matched by identifier. A different order alone is therefore no difference here;
    // checkCancelledReads compares the order itself where it matters.
    std::vector<std::string> missing;
    std::vector<std::string> changed;
    for (const auto& uuid : expected.order) {
        // The calls of at() below find their key, because snapshotOf() stores answers for each
        // identifier it puts into `order`.
        const auto found = actual.answers.find(uuid);
        if (found == actual.answers.end())
            missing.push_back(uuid);
        else if (found->second != expected.answers.at(uuid))
            changed.push_back(
                fmt::format("{} ({} instead of {})", uuid, found->second, expected.answers.at(uuid)));
    }
    // The loop above cannot see objects that only the later read has, so they are looked for from
    // the other side.
    std::vector<std::string> extra;
    for (const auto& uuid : actual.order)
        if (!expected.answers.count(uuid))
            extra.push_back(uuid);
    // If the first read gave a, b and c, and the later one a, a changed c and d, the parts are "1
    // of 3 missing (b)", "unknown d" and "answering otherwise c (...)", joined by commas.
    std::vector<std::string> parts;
    if (!missing.empty())
        parts.push_back(
            fmt::format("{} of {} missing ({})", missing.size(), expected.size(), joined(missing)));
    if (!extra.empty())
        parts.push_back("unknown " + joined(extra));
    if (!changed.empty())
        parts.push_back("answering otherwise " + joined(changed));
    return joined(parts);
}

// Answers false to its first `answeredFalse` questions, then true; counts the questions.
class CountingCancellation : public HasCancellation {
public:
    // With 0 the very first question is answered true. With 1 the first is answered false and the
    // second true, which cancels a read that has already begun.
    explicit CountingCancellation(int answeredFalse) : _answeredFalse(answeredFalse) {}
    // fetch_add returns the count before this question, so once the limit is reached the answer
    // stays true, as it would for a real cancellation.
    bool isCancelled() const override { return _questions.fetch_add(1) >= _answeredFalse; }
    // The reader asked after the cancellation was raised, so it knows the read is cancelled.
    bool toldCancelled() const { return _questions.load() > _answeredFalse; }

private:
    int _answeredFalse;
    // Mutable because asking is const in the interface yet has to be counted; atomic so that
    // questions from several threads are each counted once.
    mutable std::atomic<int> _questions{0};
};

// A cancellation the house throws: the coordinator's and the master request's.
bool isCancellationError(std::exception_ptr failure) {
    // Throws the exception again to sort it by type and code. Just one code of each error type
    // counts as a cancellation; the same types with another code are ordinary failures, as is
    // anything else thrown.
    try {
        std::rethrow_exception(failure);
    } catch (const CoreError& error) {
        return error.code() == CoreError::Code::operationCancelledByUser;
    } catch (const CatalogError& error) {
        return error.code() == CatalogError::Code::mastersRequestInterrupted;
    } catch (...) {
        return false;
    }
}

// ---- The answers of one loaded reader

struct Catalog {
    // A list stays empty when the reader lacks the capability or the query threw. Later checks
    // then treat its objects as not listed, so one failed query can bring follow-up problems with
    // it.
    HasMasters::Masters masters;
    HasVersions::Versions versions;
    HasVideos::Videos videos;
    HasVideoVersions::VideoVersions videoVersions;
    HasAlbums::Albums albums;
    HasProjects::Projects projects;
    HasOrganizationFolders::Folders folders;
    // The sets hold the distinct identifiers of the lists above, for the membership tests in the
    // later checks.
    std::set<std::string> masterIds;
    std::set<std::string> versionIds;
    std::set<std::string> videoIds;
    std::set<std::string> videoVersionIds;
};

template <class List>
std::set<std::string> identifiers(const List& list, Problems& problems, std::string_view name) {
    std::set<std::string> ids;
    for (const auto& item : list) {
        // Recorded here once for the whole list; the other loops over the lists skip null entries
        // silently.
        if (!item) {
            problems.add("answers", std::string(name), "lists a null object");
            continue;
        }
        // The second value of insert() is false if the identifier was already there, so an object
        // listed three times gives two problems.
        if (!ids.insert(item->uuid()).second)
            problems.add("answers", std::string(name), "lists " + item->uuid() + " twice");
    }
    return ids;
}

std::string organizableName(const Organizable& item) {
    return fmt::format("{} '{}'", item.uuid(), item.name());
}

// Resolves the identifier of an album, project or folder: among the reader's lists first, then
// through its look-ups (a reader may answer a grouping it does not list, such as a folder it makes up
// to hold its projects).
using OrganizableLookup = std::function<std::shared_ptr<Organizable>(const std::string&)>;

// Walks up from each item: every parent resolves, and the walk ends.
void checkOrganizables(Problems& problems, std::string_view kind,
                       const std::vector<std::shared_ptr<Organizable>>& items,
                       const OrganizableLookup& lookup) {
    for (const auto& item : items) {
        if (!item)
            continue;
        const std::string where = fmt::format("{} {}", kind, organizableName(*item));
        // The item itself is the first one seen, so a walk that returns to it is noticed. With A
        // under B and B under A, the walk from A adds B, then cannot add A again and stops. An
        // item that is its own parent stops at the first step.
        std::set<std::string> seen{item->uuid()};
        auto current = item;
        // The parent's identifier is held by value, so it can still be used in the text below
        // after `current` has moved on.
        while (const auto parent = current->parentUuid()) {
            const std::string relation = current == item ? "its parent " : "its ancestor ";
            if (!seen.insert(*parent).second) {
                problems.add("members", where,
                             relation + *parent + " leads back to it: its parents form a loop");
                break;
            }
            current = lookup(*parent);
            // Leaving here also keeps the loop condition from asking a null object for its parent.
            if (!current) {
                problems.add("members", where,
                             relation + *parent + " is no album, project or folder of the reader");
                break;
            }
        }
    }
}

void checkMembers(Problems& problems, const Catalog& catalog, const std::string& where,
                  const std::vector<std::string>& members) {
    // An album or a stack may hold both kinds, so a member is reported only if neither set has it.
    // checkVersions and checkVideos must have filled the sets before.
    for (const auto& uuid : members)
        if (!catalog.versionIds.count(uuid) && !catalog.videoVersionIds.count(uuid))
            problems.add("members", where,
                         "names " + uuid + ", which is no version or video version of the reader");
}

// Fills the masters of the catalog, then holds the reader's other master queries against that
// list. It has to run before the checks that follow links to masters, since they take an
// identifier outside masterIds for unknown.
void checkMasters(Problems& problems, HasMasters& reader, Catalog& catalog) {
    if (auto masters = asking(problems, "answers", "masters", [&] { return reader.masters(nullptr); }))
        catalog.masters = std::move(*masters);
    catalog.masterIds = identifiers(catalog.masters, problems, "masters");
    // The sets themselves are compared, while the text gives just their sizes. Two equal numbers
    // in the problem mean that the identifiers differ.
    if (const auto ids = asking(problems, "answers", "masterIds", [&] { return reader.masterIds(); });
        ids && *ids != catalog.masterIds)
        problems.add(
            "answers", "masterIds",
            fmt::format("names {} masters, the list holds {}", ids->size(), catalog.masterIds.size()));
    for (const auto& uuid : catalog.masterIds) {
        const auto found =
            asking(problems, "answers", "master(" + uuid + ")", [&] { return reader.master(uuid); });
        // The order of the tests matters: an absent answer means a throw that asking() has already
        // recorded, and a null object must be ruled out before its identifier is read.
        if (found && (!*found || (*found)->uuid() != uuid))
            problems.add("answers", "master(" + uuid + ")", "does not answer the listed master");
    }
    // A null object is the expected answer here. Throwing for an unknown identifier is a problem
    // too, recorded by asking().
    if (const auto found = asking(problems, "answers", "master(unknown)",
                                  [&] { return reader.master(std::string(kUnknownIdentifier)); });
        found && *found)
        problems.add("answers", "master(unknown)", "answers a master for an identifier no master has");

    const auto roots =
        asking(problems, "answers", "masterRootFolderPaths", [&] { return reader.masterRootFolderPaths(); });
    // Both path checks below need the root folders, so without an answer there is nothing to
    // compare.
    if (!roots || !*roots)
        return;
    for (const auto& root : **roots) {
        // The expected answer is built from the masters' own paths. A path equal to the root is
        // left out, whatever isPathInsideFolder says about equal paths.
        std::set<std::string> inside;
        for (const auto& master : catalog.masters)
            if (const auto path = master ? master->masterPath() : std::nullopt;
                path && *path != root && isPathInsideFolder(*path, root))
                inside.insert(*path);
        const auto answered = asking(problems, "answers", "masterPaths(" + root + ")",
                                     [&] { return reader.masterPaths(root); });
        // Turned into a set first, so neither the order of the answer nor repeated paths make a
        // difference.
        if (answered && std::set<std::string>(answered->begin(), answered->end()) != inside)
            problems.add("answers", "masterPaths(" + root + ")",
                         fmt::format("answers {} paths, the masters inside the folder are {}",
                                     answered->size(), inside.size()));
    }
    // Now the other way round: each master with a path has to lie in at least one root, so an
    // empty list of roots reports every such master. Masters without a path are left to
    // checkPaths.
    for (const auto& master : catalog.masters) {
        const auto path = master ? master->masterPath() : std::nullopt;
        if (!path)
            continue;
        bool inRoot = false;
        for (const auto& root : **roots)
            inRoot = inRoot || isPathInsideFolder(*path, root);
        if (!inRoot)
            problems.add("paths", "master " + master->uuid(),
                         "its path " + *path + " lies in none of the master root folders the reader lists");
    }
}

// Works in two passes. The first goes from each version to its master and notes the link; the
// second asks for the versions of each master and compares the answer with those links.
void checkVersions(Problems& problems, HasVersions& reader, Catalog& catalog) {
    if (auto versions = asking(problems, "answers", "versions", [&] { return reader.versions(nullptr); }))
        catalog.versions = std::move(*versions);
    catalog.versionIds = identifiers(catalog.versions, problems, "versions");
    // Versions grouped by the master they name, filled in the first loop and used as the expected
    // answer in the second.
    std::map<std::string, std::set<std::string>> byMaster;
    for (const auto& version : catalog.versions) {
        if (!version)
            continue;
        const std::string where = "version " + version->uuid();
        const auto found = asking(problems, "answers", "version(" + version->uuid() + ")",
                                  [&] { return reader.version(version->uuid()); });
        if (found && (!*found || (*found)->uuid() != version->uuid()))
            problems.add("answers", "version(" + version->uuid() + ")", "does not answer the listed version");
        const auto master = version->masterUuid();
        // Without a master the version fits into no group, so it takes no part in the comparison
        // below.
        if (!master) {
            problems.add("masters", where, "answers no master uuid (the interface's default)");
            continue;
        }
        // Noted even if the master proves to be unlisted. The second loop asks about listed
        // masters only, so such a group is never compared.
        byMaster[*master].insert(version->uuid());
        if (!catalog.masterIds.count(*master) || !reader.master(*master))
            problems.add("masters", where, "its master " + *master + " is not among the reader's masters");
    }
    if (const auto found = asking(problems, "answers", "version(unknown)",
                                  [&] { return reader.version(std::string(kUnknownIdentifier)); });
        found && *found)
        problems.add("answers", "version(unknown)", "answers a version for an identifier no version has");

    for (const auto& master : catalog.masters) {
        if (!master)
            continue;
        const std::string where = "versions(of " + master->uuid() + ")";
        const auto answered = asking(problems, "answers", where, [&] { return reader.versions(*master); });
        if (!answered)
            continue;
        // For a master no version names, the index operator makes an empty group, so `expected`
        // can be empty but never missing.
        const auto& expected = byMaster[master->uuid()];
        // No answer is accepted for a master without versions. It is a problem only when some
        // version names this master.
        if (!*answered) {
            if (!expected.empty())
                problems.add(
                    "answers", where,
                    fmt::format("answers nothing, though {} versions name the master", expected.size()));
            continue;
        }
        // The comparison runs both ways: the loop below reports versions that do not belong in the
        // answer, the one after it versions that were left out.
        std::set<std::string> listed;
        for (const auto& version : **answered) {
            if (!version)
                continue;
            listed.insert(version->uuid());
            // An optional is compared with a string here, so a version that names no master counts
            // as belonging to another.
            if (version->masterUuid() != master->uuid())
                problems.add("answers", where, "lists " + version->uuid() + ", whose master is another");
            if (!catalog.versionIds.count(version->uuid()))
                problems.add("answers", where, "lists " + version->uuid() + ", which versions() does not");
        }
        for (const auto& uuid : expected)
            if (!listed.count(uuid))
                problems.add("answers", where, "leaves out its version " + uuid);
    }
}

// Takes the whole reader because videos and video versions are separate capabilities, and a reader
// may have one without the other.
void checkVideos(Problems& problems, CatalogHelper& reader, Catalog& catalog) {
    auto* videos = dynamic_cast<HasVideos*>(&reader);
    auto* videoVersions = dynamic_cast<HasVideoVersions*>(&reader);
    if (videos) {
        if (auto list = asking(problems, "answers", "videos", [&] { return videos->videos(nullptr); }))
            catalog.videos = std::move(*list);
        catalog.videoIds = identifiers(catalog.videos, problems, "videos");
    }
    if (!videoVersions)
        return;
    if (auto list = asking(problems, "answers", "video versions",
                           [&] { return videoVersions->videoVersions(nullptr); }))
        catalog.videoVersions = std::move(*list);
    catalog.videoVersionIds = identifiers(catalog.videoVersions, problems, "video versions");
    // Each video version with the first video that listed it. The link is learned by asking the
    // videos, unlike that of a photo version, which names its master itself.
    std::map<std::string, std::string> videoOf;
    // If the reader lists no videos, this loop does nothing, and each of its video versions is
    // reported below as belonging to none.
    for (const auto& video : catalog.videos) {
        if (!video)
            continue;
        const std::string where = "videoVersions(of " + video->uuid() + ")";
        const auto answered =
            asking(problems, "answers", where, [&] { return videoVersions->videoVersions(*video); });
        if (!answered || !*answered)
            continue;
        for (const auto& version : **answered) {
            if (!version)
                continue;
            if (!catalog.videoVersionIds.count(version->uuid()))
                problems.add("answers", where,
                             "lists " + version->uuid() + ", which videoVersions() does not");
            // emplace() leaves an existing entry alone. If videos a and b both list version x, the
            // entry for b is refused, and the problem can still name a as the first owner.
            const auto [found, inserted] = videoOf.emplace(version->uuid(), video->uuid());
            if (!inserted)
                problems.add("masters", "video version " + version->uuid(),
                             "belongs to two videos, " + found->second + " and " + video->uuid());
        }
    }
    for (const auto& uuid : catalog.videoVersionIds)
        if (!videoOf.count(uuid))
            problems.add("masters", "video version " + uuid, "belongs to no video the reader lists");
}

// Reads albums, projects and folders and checks the look-ups of each kind first. The parent walks
// come last, because a parent may be of another kind and all three lists have to be in place to
// resolve it.
void checkOrganization(Problems& problems, CatalogHelper& reader, Catalog& catalog) {
    auto* albums = dynamic_cast<HasAlbums*>(&reader);
    auto* projects = dynamic_cast<HasProjects*>(&reader);
    auto* folders = dynamic_cast<HasOrganizationFolders*>(&reader);
    if (albums) {
        if (auto list = asking(problems, "answers", "albums", [&] { return albums->albums(); }))
            catalog.albums = std::move(*list);
        const auto ids = identifiers(catalog.albums, problems, "albums");
        if (const auto answered = asking(problems, "answers", "albumIds", [&] { return albums->albumIds(); });
            answered && *answered != ids)
            problems.add("answers", "albumIds",
                         fmt::format("names {} albums, albums() lists {}", answered->size(), ids.size()));
        for (const auto& album : catalog.albums) {
            if (!album)
                continue;
            const auto found = asking(problems, "answers", "album(" + album->uuid() + ")",
                                      [&] { return albums->album(album->uuid()); });
            if (found && (!*found || (*found)->uuid() != album->uuid()))
                problems.add("answers", "album(" + album->uuid() + ")", "does not answer the listed album");
            const auto root = asking(problems, "answers", "isRootAlbum(" + album->uuid() + ")",
                                     [&] { return albums->isRootAlbum(album->uuid()); });
            // The inner optional is empty when the reader does not know the album. Wrapping the
            // expected value makes that a disagreement as well, since a listed album has to be
            // known. An album without a parent expects true.
            if (root && *root != std::optional<bool>(!album->parentUuid()))
                problems.add("answers", "isRootAlbum(" + album->uuid() + ")",
                             "disagrees with the album's parent");
        }
        // The inner test asks whether there is an answer, not what it is: for an unknown
        // identifier even false is reported.
        if (const auto root = asking(problems, "answers", "isRootAlbum(unknown)",
                                     [&] { return albums->isRootAlbum(std::string(kUnknownIdentifier)); });
            root && *root)
            problems.add("answers", "isRootAlbum(unknown)", "answers for an identifier no album has");
    }
    // For projects, identifiers() is called just for the null entries and repeats it reports, so
    // its result is dropped.
    if (projects) {
        if (auto list = asking(problems, "answers", "projects", [&] { return projects->projects(); }))
            catalog.projects = std::move(*list);
        (void)identifiers(catalog.projects, problems, "projects");
    }
    if (folders) {
        // Folders are gathered by looking up each identifier, not through a list query.
        const auto ids = asking(problems, "answers", "folderIds", [&] { return folders->folderIds(); });
        std::set<std::string> seen;
        for (const auto& uuid : ids.value_or(std::vector<std::string>{})) {
            if (!seen.insert(uuid).second)
                problems.add("answers", "folderIds", "names " + uuid + " twice");
            const auto found =
                asking(problems, "answers", "folder(" + uuid + ")", [&] { return folders->folder(uuid); });
            // A null or wrong folder is not stored, so catalog.folders holds no null objects,
            // unlike the lists taken over whole.
            if (found && (!*found || (*found)->uuid() != uuid)) {
                problems.add("answers", "folder(" + uuid + ")", "does not answer the listed folder");
                continue;
            }
            if (found)
                catalog.folders.push_back(*found);
        }
    }
    using Organizables = std::vector<std::shared_ptr<Organizable>>;
    // Copied into vectors of the common base type, so that one walk serves the three kinds. The
    // objects themselves are shared, not copied.
    const Organizables listedAlbums(catalog.albums.begin(), catalog.albums.end());
    const Organizables listedProjects(catalog.projects.begin(), catalog.projects.end());
    const Organizables listedFolders(catalog.folders.begin(), catalog.folders.end());
    // If two kinds use the same identifier, the first one entered stays: albums come before
    // projects, and projects before folders.
    std::map<std::string, std::shared_ptr<Organizable>> listed;
    for (const auto* list : {&listedAlbums, &listedProjects, &listedFolders})
        for (const auto& item : *list)
            if (item)
                listed.emplace(item->uuid(), item);
    // Refers to local variables of this function, so it must not be kept beyond it.
    const OrganizableLookup lookup = [&](const std::string& uuid) -> std::shared_ptr<Organizable> {
        if (const auto found = listed.find(uuid); found != listed.end())
            return found->second;
        // A throw is recorded here and then treated as not found, so checkOrganizables also
        // reports the parent as unresolved. If the album look-up throws, the folder look-up is not
        // tried.
        try {
            if (albums)
                if (auto album = albums->album(uuid))
                    return album;
            if (folders)
                if (auto folder = folders->folder(uuid))
                    return folder;
        } catch (...) {
            problems.add("answers", "look-up of " + uuid, "threw: " + failureText(std::current_exception()));
        }
        return nullptr;
    };
    checkOrganizables(problems, "album", listedAlbums, lookup);
    checkOrganizables(problems, "project", listedProjects, lookup);
    checkOrganizables(problems, "folder", listedFolders, lookup);
    for (const auto& album : catalog.albums)
        if (album)
            checkMembers(problems, catalog, "album " + organizableName(*album), album->versionUuids());
}

void checkStacksAndSessions(Problems& problems, CatalogHelper& reader, const Catalog& catalog) {
    if (auto* stacks = dynamic_cast<HasStacks*>(&reader)) {
        const auto list = asking(problems, "answers", "stacks", [&] { return stacks->stacks(); });
        // value_or() returns a list of its own, which lives until the loop ends. A query that
        // threw gives an empty list, so the loop is simply skipped.
        for (const auto& stack : list.value_or(HasStacks::Stacks{}))
            if (stack)
                checkMembers(problems, catalog, "stack " + stack->uuid(), stack->versionUuids());
    }
    auto* sessions = dynamic_cast<HasImportSessions*>(&reader);
    if (!sessions)
        return;
    const auto list =
        asking(problems, "answers", "importSessions", [&] { return sessions->importSessions(); });
    // If the query threw, this set is empty, and each master that names an import session is
    // reported at the end of this function too.
    const auto sessionIds =
        identifiers(list.value_or(HasImportSessions::ImportSessions{}), problems, "importSessions");
    auto checkListed = [&](const std::string& where, const HasMasters::Masters& masters) {
        for (const auto& master : masters)
            if (master && !catalog.masterIds.count(master->uuid()))
                problems.add("members", where,
                             "names " + master->uuid() + ", which is no master of the reader");
    };
    for (const auto& session : list.value_or(HasImportSessions::ImportSessions{})) {
        if (!session)
            continue;
        const std::string where = "import session " + session->uuid();
        if (const auto masters = asking(problems, "answers", where,
                                        [&] { return sessions->mastersInImportSession(session.get()); }))
            checkListed(where, *masters);
    }
    if (const auto masters = asking(problems, "answers", "masters of no import session",
                                    [&] { return sessions->mastersInImportSession(nullptr); }))
        checkListed("masters of no import session", *masters);
    // The links are followed from both ends: above from the sessions to their masters, here from
    // the masters to their sessions.
    for (const auto& master : catalog.masters) {
        const auto session = master ? master->importSessionUuid() : std::nullopt;
        if (session && !sessionIds.count(*session))
            problems.add("members", "master " + master->uuid(),
                         "its import session " + *session + " is not among the reader's import sessions");
    }
}

// The objects keywords() can be asked about: masters, versions, and video versions that are photos too.
std::vector<const PhotoDefinition*> photosOf(const Catalog& catalog) {
    // The pointers are borrowed from the catalog and are valid only as long as its lists are left
    // unchanged.
    std::vector<const PhotoDefinition*> photos;
    for (const auto& master : catalog.masters)
        if (master)
            photos.push_back(master.get());
    for (const auto& version : catalog.versions)
        if (version)
            photos.push_back(version.get());
    // Casting a null pointer gives null, so null entries need no test of their own.
    for (const auto& version : catalog.videoVersions)
        if (const auto* photo = dynamic_cast<const PhotoDefinition*>(version.get()))
            photos.push_back(photo);
    return photos;
}

// Compares two sources: the manager, which knows all keywords, and keywords(), which gives those
// of one photo. What the photos are given is collected first, because the last check needs the
// complete set.
void checkKeywords(Problems& problems, HasKeywords& reader, const Catalog& catalog) {
    const auto manager =
        asking(problems, "answers", "keywordManager", [&] { return reader.keywordManager(); });
    // Nothing here means that the call threw, which is already recorded. A manager that is null is
    // a separate problem, reported next.
    if (!manager)
        return;
    if (!*manager) {
        problems.add("answers", "keywordManager", "answers nothing (it must answer a manager, empty or not)");
        return;
    }
    const auto all = (*manager)->allKeywords();
    // The keywords given to at least one photo, whether or not the manager knows them.
    std::set<std::string> assigned;
    for (const auto* photo : photosOf(catalog)) {
        const auto keywords = asking(problems, "answers", "keywords(of " + photo->uuid() + ")",
                                     [&] { return reader.keywords(*photo); });
        if (!keywords || !*keywords)
            continue;
        for (const auto& keyword : **keywords) {
            assigned.insert(keyword.uuid());
            if (!(*manager)->keyword(keyword.uuid()))
                problems.add("members", photo->uuid(),
                             "is given keyword " + keyword.uuid() +
                                 ", which is not among the reader's keywords");
        }
    }
    for (const auto& keyword : all) {
        const std::string where = fmt::format("keyword {} '{}'", keyword.uuid(), keyword.name().value_or(""));
        if (keyword.parent() && !(*manager)->keyword(*keyword.parent()))
            problems.add("members", where,
                         fmt::format("its parent {} is not among the reader's keywords", *keyword.parent()));
        // Checked in one direction only: a keyword that says it is referenced must have been given
        // to some photo. The reverse, a keyword in use that does not say so, is not reported.
        if (keyword.isReferenced() && !assigned.count(keyword.uuid()))
            problems.add("answers", where, "images refer to it, but keywords() gives it to none of them");
    }
}

// Goes from the listed persons to their faces, then from the versions and masters back to the
// persons they show. The count is handed out through faceCount for checkSummary, as the catalog
// keeps no list of persons.
void checkFaces(Problems& problems, HasFaces& reader, const Catalog& catalog, std::size_t& faceCount) {
    const auto faces = asking(problems, "answers", "faces", [&] { return reader.faces(); });
    const auto ids = identifiers(faces.value_or(HasFaces::Faces{}), problems, "faces");
    // Distinct identifiers are counted, so null entries and repeats do not add to the number the
    // summary is compared with.
    faceCount = ids.size();
    for (const auto& face : faces.value_or(HasFaces::Faces{})) {
        if (!face)
            continue;
        const auto found = asking(problems, "answers", "face(" + face->uuid() + ")",
                                  [&] { return reader.face(face->uuid()); });
        if (found && (!*found || (*found)->uuid() != face->uuid()))
            problems.add("answers", "face(" + face->uuid() + ")", "does not answer the listed person");
        const auto detected = asking(problems, "answers", "detectedFaces(" + face->uuid() + ")",
                                     [&] { return reader.detectedFaces(*face); });
        for (const auto& region : detected.value_or(DetectedFaces{})) {
            if (!region)
                continue;
            const std::string where = "detectedFaces(" + face->uuid() + ")";
            // A region that names no person is accepted here; only one that names somebody else is
            // reported.
            if (region->faceUuid() && *region->faceUuid() != face->uuid())
                problems.add("answers", where, "lists a face of another person, " + *region->faceUuid());
            // A writer places a person's face by the version or master it says it lies in.
            if (const auto* inVersion = dynamic_cast<const DetectedFaceInVersion*>(region.get())) {
                if (!catalog.versionIds.count(inVersion->versionId()))
                    problems.add("members", where,
                                 "a face lies in version " + inVersion->versionId() +
                                     ", which is not among the reader's versions");
            } else if (const auto* inMaster = dynamic_cast<const DetectedFaceInMaster*>(region.get())) {
                if (!catalog.masterIds.count(inMaster->masterId()))
                    problems.add("members", where,
                                 "a face lies in master " + inMaster->masterId() +
                                     ", which is not among the reader's masters");
            } else {
                problems.add(
                    "answers", where,
                    "a face tells neither the version nor the master it lies in, so no writer can place it");
            }
        }
    }
    // The persons the images show, with where each is shown first.
    std::map<std::string, std::string> shown;
    // emplace() keeps the first place for each person, so a person shown in many images is checked
    // once, and the problem names one image to start from.
    auto collect = [&](const std::string& where, const DetectedFaces& regions) {
        for (const auto& region : regions)
            if (region && region->faceUuid())
                shown.emplace(*region->faceUuid(), where);
    };
    if (auto* inVersions = dynamic_cast<HasFacesInVersions*>(&reader)) {
        for (const auto& version : catalog.versions) {
            if (!version)
                continue;
            const std::string where = "version " + version->uuid();
            const auto regions =
                asking(problems, "answers", "detectedFacesInVersion(" + version->uuid() + ")",
                       [&] { return inVersions->detectedFacesInVersion(*version); });
            if (!regions)
                continue;
            collect(where, *regions);
            // The region is asked which version it lies in, and that has to be the version it was
            // found through. Regions of another type are passed over here.
            for (const auto& region : *regions)
                if (const auto* placed = dynamic_cast<const DetectedFaceInVersion*>(region.get());
                    placed && placed->versionId() != version->uuid())
                    problems.add("answers", where,
                                 "a face detected in it names version " + placed->versionId());
        }
    }
    if (auto* inMasters = dynamic_cast<HasFacesInMasters*>(&reader)) {
        for (const auto& master : catalog.masters) {
            if (!master)
                continue;
            const auto regions = asking(problems, "answers", "detectedFacesInMaster(" + master->uuid() + ")",
                                        [&] { return inMasters->detectedFacesInMaster(*master); });
            if (regions)
                collect("master " + master->uuid(), *regions);
        }
    }
    for (const auto& entry : shown) {
        // Named apart: clang 14 lets no lambda capture a structured binding.
        const std::string& person = entry.first;
        const std::string& where = entry.second;
        // Reported without leaving the loop, because a person missing from faces() may still be
        // answered by face().
        if (!ids.count(person))
            problems.add("answers", "faces",
                         where + " shows person " + person + ", whom faces() does not list");
        const auto found =
            asking(problems, "answers", "face(" + person + ")", [&] { return reader.face(person); });
        // A throw and an unknown person both end here, since detectedFaces() below needs the
        // person's object.
        if (!found || !*found) {
            problems.add("answers", "face(" + person + ")",
                         where + " shows the person, face() does not know them");
            continue;
        }
        const auto detected = asking(problems, "answers", "detectedFaces(" + person + ")",
                                     [&] { return reader.detectedFaces(**found); });
        // Closes the circle: if an image shows the person, asking for that person's faces has to
        // give at least one. An answer that threw has already been recorded.
        if (detected && detected->empty())
            problems.add("answers", "detectedFaces(" + person + ")",
                         "answers nothing, though " + where + " shows the person");
    }
}

// Covers the capabilities no other check needs, as well as the type and name of the catalog.
// Nothing is stored for later, but it needs the lists of masters, versions and videos.
void checkOtherCapabilities(Problems& problems, CatalogHelper& reader, const Catalog& catalog) {
    if (auto* previews = dynamic_cast<HasPreviews*>(&reader)) {
        for (const auto& version : catalog.versions) {
            if (!version)
                continue;
            const std::string where = "allPreviews(" + version->uuid() + ")";
            const auto all =
                asking(problems, "answers", where, [&] { return previews->allPreviews(*version); });
            if (!all || !*all)
                continue;
            // A preview carries its quality and version itself, so both can be compared with the
            // key it is filed under and the version that was asked about.
            for (const auto& [quality, preview] : **all) {
                if (preview.quality != quality || preview.versionUuid != version->uuid())
                    problems.add("answers", where, "files a preview under another quality or version");
                if (!preview.path && !preview.data)
                    problems.add("answers", where, "answers a preview with neither file nor bytes");
            }
        }
    }
    if (auto* volumes = dynamic_cast<HasVolumes*>(&reader)) {
        const auto list = asking(problems, "answers", "volumes", [&] { return volumes->volumes(); });
        for (const auto& volume : list.value_or(std::vector<std::shared_ptr<FileVolume>>{})) {
            if (!volume)
                continue;
            const auto count = asking(problems, "answers", "masterCount(" + volume->uuid() + ")",
                                      [&] { return volumes->masterCount(*volume); });
            // A volume's masters may count its video files too.
            const std::size_t files = catalog.masters.size() + catalog.videos.size();
            // This is an upper limit, not an exact match. With 10 masters and 2 videos, counts
            // from 0 to 12 pass and 13 is reported. A negative count is ruled out before the
            // conversion to an unsigned type.
            if (count && (*count < 0 || static_cast<std::size_t>(*count) > files))
                problems.add("answers", "masterCount(" + volume->uuid() + ")",
                             fmt::format("answers {} of the reader's {} masters and videos", *count, files));
        }
    }
    if (auto* progress = dynamic_cast<CatalogHelperWithProgress*>(&reader)) {
        // The observer is registered with an empty callback, as only the token matters here. It is
        // cancelled again below, so no observer stays behind on the reader.
        const auto token = asking(problems, "answers", "addProgressObserver", [&] {
            return progress->addProgressObserver(ProgressScope::masterScanning, {});
        });
        if (token && !*token)
            problems.add("answers", "addProgressObserver", "answers no token");
        else if (token)
            (*token)->cancel();
    }
    if (reader.getCatalogType() == CatalogType::Unknown)
        problems.add("answers", "getCatalogType", "answers Unknown");
    if (reader.getCatalogName().empty())
        problems.add("answers", "getCatalogName", "answers an empty name");
}

// Holds the summary against the lists gathered before, so it has to run after them. For a
// capability the reader lacks, the list is empty and the summary has to count zero.
void checkSummary(Problems& problems, CatalogHelper& reader, const Catalog& catalog, std::size_t faceCount) {
    const auto info = asking(problems, "summary", "getInfo", [&] { return reader.getInfo(); });
    if (!info)
        return;
    if (info->type != reader.getCatalogType())
        problems.add("summary", "type", "names another kind than getCatalogType()");
    // The writers refuse a summary without either count (an inconsistent state).
    if (!info->photoCount)
        problems.add("summary", "photoCount", "is absent");
    if (!info->videoCount)
        problems.add("summary", "videoCount", "is absent");
    // The listed side is the plain length of the list in the catalog, except for faces, where
    // distinct identifiers are counted. Both sides are compared as signed numbers, so a negative
    // count is simply reported as different.
    auto compare = [&](std::string_view name, std::int64_t counted, std::size_t listed) {
        if (counted != static_cast<std::int64_t>(listed))
            problems.add("summary", std::string(name),
                         fmt::format("counts {}, the reader lists {}", counted, listed));
    };
    const auto& configuration = reader.configuration();
    compare("masters", info->masterCount(configuration), catalog.masters.size());
    compare("versions", info->versionCount(configuration), catalog.versions.size());
    // An absent video count has been reported above. Counting it as zero here adds a further
    // problem only if the reader does list videos.
    compare("videos", info->videoCount ? info->videoCount->totalVideoCount() : 0, catalog.videos.size());
    compare("video versions", info->videoCount ? info->videoCount->versionCount : 0,
            catalog.videoVersions.size());
    compare("albums", info->albumCount, catalog.albums.size());
    compare("faces", info->faceCount, faceCount);
}

void checkPaths(Problems& problems, CatalogHelper& reader, const Catalog& catalog,
                const std::set<std::string>& expectedOffline) {
    // What the reader reports offline: master root folders that cannot be reached, volumes not mounted.
    std::vector<std::string> offline;
    // The root folders are assigned and the volumes appended after them. In the other order, the
    // assignment would throw away the volumes.
    if (auto* masters = dynamic_cast<HasMasters*>(&reader))
        if (const auto roots = asking(problems, "answers", "offlineMasterRootFolders",
                                      [&] { return masters->offlineMasterRootFolders(false); }))
            offline = *roots;
    // Only volumes that are not mounted and have a location are taken, since the location is what
    // paths are compared with below.
    if (auto* volumes = dynamic_cast<HasVolumes*>(&reader))
        if (const auto list = asking(problems, "answers", "volumes", [&] { return volumes->volumes(); }))
            for (const auto& volume : *list)
                if (volume && !volume->isOnline() && volume->fileUrl())
                    offline.push_back(*volume->fileUrl());
    auto check = [&](std::string_view kind, const std::string& uuid, const std::optional<std::string>& path) {
        // Objects expected to be offline are left out of every path check, including the one for a
        // missing path.
        if (expectedOffline.count(uuid))
            return;
        const std::string where = fmt::format("{} {}", kind, uuid);
        if (!path) {
            problems.add("paths", where, "has no path and is reported nowhere as offline");
            return;
        }
        // The test for an empty path has to come first, as front() must not be called on an empty
        // string. An empty path then counts as not absolute.
        if (!path->empty() && path->front() == '/')
            return;
        // A path that is not absolute is accepted if it lies in a place the reader reports as
        // offline. For "Disk/a.jpg" this takes an offline entry that isPathInsideFolder accepts as
        // its folder; with no offline entries, it is always a problem.
        for (const auto& folder : offline)
            if (isPathInsideFolder(*path, folder))
                return;
        problems.add("paths", where,
                     "its path " + *path +
                         " is not absolute and lies in no root folder or volume reported offline");
    };
    for (const auto& master : catalog.masters)
        if (master)
            check("master", master->uuid(), master->masterPath());
    for (const auto& video : catalog.videos)
        if (video)
            check("video", video->uuid(), video->videoPath());
}

// ---- Cancelled and failed reads, each on a fresh reader

struct Baseline {
    // Holds only the queries the first reader could answer. The later checks skip a query that has
    // no entry here.
    std::map<std::string_view, Snapshot> lists;
    std::string counts;
};

// Reads each list in full, with a null cancellation, and then the summary counts. The result is
// compared with the answers of other reader objects, so identifiers have to be the same from one
// load of the catalog to the next.
Baseline baselineOf(CatalogHelper& reader) {
    Baseline baseline;
    for (const auto& query : listQueries())
        if (auto snapshot = query.read(reader, nullptr))
            baseline.lists.emplace(query.name, std::move(*snapshot));
    baseline.counts = countsOf(reader);
    return baseline;
}

// The full reads of a reader that went through cancelled or failed reads answer as the first reader.
void checkAnswersInFull(Problems& problems, std::string_view check, CatalogHelper& reader,
                        const Baseline& baseline) {
    for (const auto& query : listQueries()) {
        const auto expected = baseline.lists.find(query.name);
        if (expected == baseline.lists.end())
            continue;
        const auto later =
            asking(problems, check, std::string(query.name), [&] { return query.read(reader, nullptr); });
        // The outer level is absent when the read threw, which asking() has already recorded, and
        // the inner one when this reader lacks the capability.
        if (!later || !*later)
            continue;
        if (const auto difference = differences(expected->second, **later); !difference.empty())
            problems.add(check, std::string(query.name), "a later full read differs: " + difference);
    }
    // The counts are compared as one text, and the problem shows both texts in full.
    if (const auto counts = asking(problems, check, "getInfo", [&] { return countsOf(reader); });
        counts && *counts != baseline.counts)
        problems.add(check, "getInfo",
                     "a later summary counts " + *counts + " instead of " + baseline.counts);
}

// One reader goes through all cancelled reads in turn before it is read in full. A partial list it
// kept from any of them would therefore show up in the final comparison.
void checkCancelledReads(Problems& problems, CatalogHelper& reader, const Baseline& baseline) {
    for (const auto& query : listQueries()) {
        if (!baseline.lists.count(query.name))
            continue;
        // Cancelled before the read, then after the reader's first question.
        for (const int answeredFalse : {0, 1}) {
            // A new object for each read, because the count of questions belongs to one read only.
            const auto cancellation = std::make_shared<CountingCancellation>(answeredFalse);
            const std::string where = fmt::format(
                "{} ({})", query.name, answeredFalse == 0 ? "cancelled before" : "cancelled while reading");
            std::optional<Snapshot> answer;
            try {
                // Called without asking(), since a throw can be the right outcome here: a
                // cancellation error is accepted, and any other error is a problem.
                answer = query.read(reader, cancellation);
            } catch (...) {
                if (!isCancellationError(std::current_exception()))
                    problems.add("cancelled", where,
                                 "threw another error than a cancellation: " +
                                     failureText(std::current_exception()));
                continue;
            }
            // A reader told of the cancellation has to answer an empty list if it does not throw.
            // One that was never told has to answer the whole list in the same order. With the
            // limit at 1, a reader that asks just once was answered false, so it falls under the
            // second rule.
            if (answer && cancellation->toldCancelled() && answer->size() != 0)
                problems.add("cancelled", where,
                             fmt::format("answered {} of {} after the reader saw the cancellation",
                                         answer->size(), baseline.lists.at(query.name).size()));
            else if (answer && !cancellation->toldCancelled() &&
                     answer->order != baseline.lists.at(query.name).order)
                // A reader may ignore the cancellation object, and then reads the whole list.
                problems.add("cancelled", where,
                             "never saw the cancellation, yet did not answer the whole list");
        }
    }
    checkAnswersInFull(problems, "cancelled", reader, baseline);
}

// Breaks the source, reads everything, repairs the source and reads everything again. What the
// reader answers during the failure is not judged; what counts is that nothing of it is left
// afterwards.
void checkFailedReads(Problems& problems, CatalogHelper& reader, const ReaderConformance& kit,
                      const Baseline& baseline) {
    // From here to repairSource() each read stands in a try block that catches everything, so the
    // source is repaired whatever the reader throws.
    kit.breakSource(reader);
    bool changed = false;
    for (const auto& query : listQueries()) {
        if (!baseline.lists.count(query.name))
            continue;
        try {
            const auto answer = query.read(reader, nullptr);
            // Any difference from the baseline shows that the failure reached the reader, and so
            // does a throw. The read itself is made on the line above, even if an earlier list has
            // shown it already.
            changed = changed || (answer && !differences(baseline.lists.at(query.name), *answer).empty());
        } catch (...) {
            changed = true;
        }
    }
    // The summary is asked under the failure too, even when a list already showed it: a reader may
    // keep a summary it could not read.
    try {
        // The counts stand on the left so that they are read in any case. With `changed` first,
        // the summary would be skipped once a list had shown the failure.
        changed = countsOf(reader) != baseline.counts || changed;
    } catch (...) {
        changed = true;
    }
    kit.repairSource(reader);
    // If a reader answers as before while its source is broken, for example from what it has
    // already loaded, the comparison below says nothing about recovery. That is reported as a
    // problem of its own.
    if (!changed)
        problems.add("failed", "breakSource",
                     "changed no answer of the reader, so the failed reads prove nothing");
    checkAnswersInFull(problems, "failed", reader, baseline);
}

} // namespace

// Usable on its own for a reader that is already loaded. The order of the calls is fixed by the
// catalog: masters before versions, and the members of albums, stacks, keywords and faces after
// both, with the summary and the paths near the end.
std::vector<std::string> checkReaderAnswers(CatalogHelper& reader,
                                            const std::set<std::string>& expectedOffline) {
    Problems problems;
    Catalog catalog;
    // A missing capability is no problem in itself, but its lists stay empty. A reader with
    // versions and no masters, for instance, gets a problem for each version that names a master.
    if (auto* masters = dynamic_cast<HasMasters*>(&reader))
        checkMasters(problems, *masters, catalog);
    if (auto* versions = dynamic_cast<HasVersions*>(&reader))
        checkVersions(problems, *versions, catalog);
    checkVideos(problems, reader, catalog);
    checkOrganization(problems, reader, catalog);
    checkStacksAndSessions(problems, reader, catalog);
    if (auto* keywords = dynamic_cast<HasKeywords*>(&reader))
        checkKeywords(problems, *keywords, catalog);
    // Stays zero for a reader without faces, so its summary has to count none.
    std::size_t faceCount = 0;
    if (auto* faces = dynamic_cast<HasFaces*>(&reader))
        checkFaces(problems, *faces, catalog, faceCount);
    checkOtherCapabilities(problems, reader, catalog);
    checkSummary(problems, reader, catalog, faceCount);
    checkPaths(problems, reader, catalog, expectedOffline);
    return problems.take();
}

// Uses up to three readers, so that neither the cancelled nor the failed reads run on one that has
// already been read.
std::vector<std::string> checkReaderConformance(const ReaderConformance& kit) {
    Problems problems;
    const auto first = kit.loadReader();
    if (!first) {
        problems.add("load", "loadReader", "made no reader");
        return problems.take();
    }
    // These problems come first in the result; those from the cancelled and failed reads are
    // appended after them.
    std::vector<std::string> found = checkReaderAnswers(*first, kit.expectedOffline);
    // Taken from the same reader that was just checked, by reading its lists once more.
    const Baseline baseline = baselineOf(*first);

    if (const auto reader = kit.loadReader())
        checkCancelledReads(problems, *reader, baseline);
    // Both functions are needed: without a repair, the full reads after the failure could not be
    // compared. A kit that sets neither simply leaves this part out.
    if (kit.breakSource && kit.repairSource) {
        if (const auto reader = kit.loadReader())
            checkFailedReads(problems, *reader, kit, baseline);
    }
    // The list returned by take() lives until the loop ends, so its strings can be moved out one
    // by one.
    for (auto& problem : problems.take())
        found.push_back(std::move(problem));
    return found;
}

} // namespace quor::testing
