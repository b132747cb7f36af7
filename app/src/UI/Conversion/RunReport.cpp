/*
 * Puts a run's outcome into texts that last: a CSV report, a name for the history, the end of the
 * log, and a copy of report and log on disk. composeRunReport gathers the issues in the result's
 * order, hands them to the source items they belong to by identity, path or name, writes a row for
 * each photo, version and video, and ends with rows for the issues that no item took.
 * keepRunReport stores the texts in a folder of their own, and keptReportText turns its outcome
 * into a sentence. No state is kept between calls.
 */
#include "app/src/UI/Conversion/RunReport.h"

#include "app/src/UI/Conversion/ConversionRunSupport.h"
#include "app/src/UI/Conversion/FinishedSummary.h"
#include "catalog-library/Catalogs/Conversion/PairedFiles.h"
#include "catalog-library/Catalogs/Conversion/SourceCatalog.h"
#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "core/Localization/Localized.h"
#include "platform/UserDefaults/PrivateFiles.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>

#include <sys/stat.h>

namespace quor {

// Spreadsheets can read a cell that starts with one of these characters as a formula, so catalog
// text gets an apostrophe in front. That comes before the test for quoting: =A1,B1 becomes '=A1,B1
// and is then put in quotes for its comma.
std::string csvCell(std::string_view text, bool fromCatalog) {
    std::string cell(text);
    if (fromCatalog && !cell.empty() &&
        (cell[0] == '=' || cell[0] == '+' || cell[0] == '-' || cell[0] == '@' || cell[0] == '\t' ||
         cell[0] == '\r'))
        cell.insert(cell.begin(), '\'');
    if (cell.find_first_of(",\"\r\n") == std::string::npos)
        return cell;
    // Inside a quoted cell each quote mark is written twice, so that a reader does not take it for
    // the end of the cell.
    std::string quoted = "\"";
    for (char c : cell) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

namespace {

using Proxy = CatalogObjectProxy;

// What the report says of one recorded issue object, and the result's list it is one of (one kind of
// issue: a category's subcategory).
struct IssueNote {
    std::string category;
    std::string issueType;
    std::string details;
    // An address used only for comparing: two notes with the same one come from the same
    // subcategory of the same category. It points into the result, which must outlive the notes.
    const void* list = nullptr;
};

std::string detailsOf(const Proxy& object, const CatalogCreatorIssueSubCategory& sub) {
    switch (object.kind()) {
    case Proxy::Kind::fileOnDisk:
        return fillLocalizedFormat(
            localized(
                "CatalogObjectType.FileOnDisk.Missing",
                "The name of the path missing on disk for a given object type. Takes 2 %@ argument that "
                "is the type of the object (1) and its path(2).",
                "Missing %@ at path: %@"),
            {object.reference() ? object.reference()->objectTypeText() : std::string(), object.name()});
    case Proxy::Kind::taskError:
    case Proxy::Kind::task:
        // What failed and why, never the step's own name.
        return object.failureText();
    default:
        return sub.detailsText();
    }
}

// The notes of one item, joined into the cells of its row.
struct Joined {
    std::string category;
    std::string issueType;
    std::string details;
};

// Each column is joined by itself, so its parts need not line up with those of the next: two notes
// of one category with different issue types give one category and two types. The order of the
// notes is kept.
Joined join(const std::vector<const IssueNote*>& notes) {
    Joined joined;
    for (const IssueNote* note : notes) {
        const auto add = [](std::string& into, const std::string& text) {
            if (text.empty() || into.find(text) != std::string::npos)
                return;
            if (!into.empty())
                into += "; ";
            into += text;
        };
        add(joined.category, note->category);
        add(joined.issueType, note->issueType);
        add(joined.details, note->details);
    }
    return joined;
}

// A version's row names the photo it is a version of, as every other row names photos; a version
// the photographer named apart from its photo (a virtual copy, "Version 2") adds its own name.
std::string versionRowName(const VersionDefinition& version, const MasterDefinition* master) {
    // Without its photo the row falls back to the version's name, then its file name, then its
    // uuid, so that it can still be told from others.
    if (!master)
        return version.versionName().value_or(version.fileName().value_or(version.uuid()));
    std::string name = master->defaultDescription();
    const auto own = version.versionName();
    const std::string untitled =
        localized("Base.Untitled.versionName", "The name of the 'Untitled' version.", "Untitled");
    // Both the localized word and the English one count as no name of its own. A photo IMG_1 with
    // a version named Print gives "IMG_1 (Print)".
    if (!version.isMasterVersion() && own && !own->empty() && *own != name && *own != untitled &&
        *own != "Untitled")
        name += " (" + *own + ")";
    return name;
}

std::string outcomeText(bool hasIssue) {
    return hasIssue ? localized("RunReport.Outcome.Issue", "The outcome of an item with an issue", "Issue")
                    : localized("RunReport.Outcome.OK", "The outcome of an item without issue", "OK");
}

} // namespace

// Works in passes that must keep their order: the notes, the indexes over them, then the rows of
// photos, versions and videos, and last the notes left over. A null source skips the item rows, so
// every note lands among the leftovers. The notes hold pointers into the result, which must not
// change meanwhile.
std::string composeRunReport(const SourceCatalog* source, const CatalogCreatorResult& result) {
    std::string header = localized("RunReport.CSV.HeaderColumnNames",
                                   "The column titles of the run's report, separated by commas",
                                   "Object Type,Catalog Object,Path,Outcome,Category,Issue Type,Details");
    // A translated header may bring its own line break; taking it off leaves the one added below
    // as the only one, so no blank line follows the titles.
    while (!header.empty() && (header.back() == '\n' || header.back() == '\r'))
        header.pop_back();
    std::string text = header + "\n";

    // Every recorded issue object of the reported categories, in the result's order. An issue that
    // names the source's object it is about (its identity) is that object's, whatever other photo
    // bears its name; only one that does not (a writer's row about no photo, or one filed by name
    // alone) is found by the path or the name of its object.
    std::vector<std::pair<const Proxy*, IssueNote>> notes;
    for (CatalogCreatorIssueCategory category : CatalogCreatorResult::reportCategories()) {
        const auto* map = result.issues(category);
        if (!map)
            continue;
        const std::string categoryName = catalog_creator_issue_category::localizedName(category);
        // Both loops must bind references: the addresses of the object and of its list are kept in
        // the notes, and a loop's own copy would be gone after it.
        for (const auto& [sub, objects] : *map)
            for (const auto& object : objects)
                notes.push_back({&object, IssueNote{categoryName, sub.issueTypeLabel(),
                                                    detailsOf(object, sub), &objects}});
    }
    // The kind is part of the key because the second file of a pair is identified by its photo's
    // uuid; without it the issues of both would land on the photo's row.
    const auto identityKey = [](SourceIdentity::Of of, const std::string& uuid) {
        return std::to_string(static_cast<int>(of)) + ':' + uuid;
    };
    std::multimap<std::string, std::size_t> byIdentity;
    std::multimap<std::string, std::size_t> byPath;
    std::multimap<std::string, std::size_t> byName;
    std::multimap<std::string, std::size_t> byVideoName;
    bool videoVersionsNamed = false;
    // Each note goes into at most one index, by its position in notes, and an identity comes
    // before path and name. Notes that fit none, such as a missing file that has no identity and
    // belongs to no photo, get their rows at the end.
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const Proxy& object = *notes[i].first;
        if (const auto& identity = object.identity()) {
            byIdentity.emplace(identityKey(identity->of, identity->uuid), i);
            // Remembered so that the versions of videos are looked up only when some note names
            // one.
            videoVersionsNamed = videoVersionsNamed || identity->of == SourceIdentity::Of::videoVersion;
        } else if (object.kind() == Proxy::Kind::fileOnDisk && object.reference() &&
                   object.reference()->kind() == Proxy::Kind::master) {
            byPath.emplace(object.name(), i);
        } else if (object.kind() == Proxy::Kind::master) {
            byName.emplace(object.name(), i);
        } else if (object.kind() == Proxy::Kind::videoMaster) {
            byVideoName.emplace(object.name(), i);
        }
    }
    // Each issue goes to one row only. Among the issues found by name, the photos that share a name
    // (many "IMG_0001.HEIC") take the issues of that name in the order both were made, each one issue
    // of each kind (a category's subcategory) at most: a photo's issue is no other photo's.
    std::map<std::string, int> rowsNamed;
    // Needed only when a note has to be found by name. Photos and videos share the count, so a
    // photo and a video of one name make 2, and both are treated as sharing it.
    if (source && (!byName.empty() || !byVideoName.empty())) {
        if (source->masters())
            for (const auto& master : *source->masters())
                if (master)
                    ++rowsNamed[master->defaultDescription()];
        if (source->videos())
            for (const auto& video : *source->videos())
                if (video)
                    ++rowsNamed[video->defaultDescription()];
    }
    // Shared by takeOwn, take and the last loop: a note once taken is passed over from then on, so
    // the order of the calls decides which row gets it.
    std::vector<bool> used(notes.size(), false);
    const auto takeOwn = [&](std::vector<const IssueNote*>& found, SourceIdentity::Of of,
                             const std::string& uuid) {
        for (auto [it, end] = byIdentity.equal_range(identityKey(of, uuid)); it != end; ++it)
            if (!used[it->second]) {
                found.push_back(&notes[it->second].second);
                used[it->second] = true;
            }
    };
    // Equal keys of a multimap come out in the order they went in, so notes are handed out in the
    // result's order. Say two photos share a name, with notes A1 and A2 of one kind and B1 of
    // another: with shared set, the first photo takes A1 and B1, the second A2. Without it the row
    // takes every unused note under the key.
    const auto take = [&](std::vector<const IssueNote*>& found,
                          const std::multimap<std::string, std::size_t>& index, const std::string& key,
                          bool shared) {
        std::vector<const void*> kinds;
        for (auto [it, end] = index.equal_range(key); it != end; ++it) {
            if (used[it->second])
                continue;
            const IssueNote& note = notes[it->second].second;
            if (shared) {
                if (std::find(kinds.begin(), kinds.end(), note.list) != kinds.end())
                    continue;
                kinds.push_back(note.list);
            }
            found.push_back(&note);
            used[it->second] = true;
        }
    };
    const auto sharedName = [&rowsNamed](const std::string& name) { return rowsNamed[name] > 1; };
    // Goes from the surest match to the weakest: identity, then path, then name.
    const auto notesOf = [&](const MasterDefinition& master) {
        std::vector<const IssueNote*> found;
        takeOwn(found, SourceIdentity::Of::master, master.uuid());
        if (const auto path = master.masterPath())
            take(found, byPath, *path, false);
        take(found, byName, master.defaultDescription(), sharedName(master.defaultDescription()));
        return found;
    };
    // The second file of a pair a destination keeps with its photo has no master of its own: its rows
    // are the report's rows about it, which name the file as the photographer knows it, at its path.
    std::map<std::string, std::string> secondFilePaths;
    // Object, path and details can hold text from the source, so they are flagged as catalog text;
    // the other cells are the program's own words.
    const auto row = [&text](std::string_view type, std::string_view object, std::string_view path,
                             bool hasIssue, const Joined& joined) {
        text += csvCell(type, false) + ',' + csvCell(object, true) + ',' + csvCell(path, true) + ',' +
                csvCell(outcomeText(hasIssue), false) + ',' + csvCell(joined.category, false) + ',' +
                csvCell(joined.issueType, false) + ',' + csvCell(joined.details, true) + '\n';
    };

    // What ended a failed run, and what its take-back kept, come first: they are why the rows after
    // them say what they say.
    if (const auto& failure = result.failure()) {
        const Proxy failed = Proxy::taskError("Conversion", *failure);
        row(failed.objectTypeText(), failed.objectText(), "", true,
            Joined{catalog_creator_issue_category::localizedName(CatalogCreatorIssueCategory::taskError),
                   CatalogCreatorIssueSubCategory::taskFailed().issueTypeLabel(), *failure});
    }
    for (const auto& line : result.keptOutput()) {
        const Proxy kept = Proxy::taskError("Conversion", line);
        row(kept.objectTypeText(), kept.objectText(), "", true,
            Joined{catalog_creator_issue_category::localizedName(CatalogCreatorIssueCategory::catalogContent),
                   CatalogCreatorIssueSubCategory::info(line).issueTypeLabel(), line});
    }
    if (source) {
        const std::string masterType = catalog_object_type::localizedName(CatalogObjectType::master);
        const std::string versionType = catalog_object_type::localizedName(CatalogObjectType::version);
        const std::string videoType = catalog_object_type::localizedName(CatalogObjectType::videoMaster);
        // Keeps the notes of each photo for the version rows, which come later: by then the notes
        // are marked as used and could not be taken again.
        std::map<std::string, std::vector<const IssueNote*>> masterNotes;
        if (source->masters())
            for (const auto& master : *source->masters()) {
                if (!master)
                    continue;
                auto found = notesOf(*master);
                row(masterType, master->defaultDescription(), master->masterPath().value_or(""),
                    !found.empty(), join(found));
                // Moved only after the row is written, since the row still reads found.
                masterNotes[master->uuid()] = std::move(found);
                if (paired_files::isPair(*master)) {
                    const std::string second = *master->pairedFilePath();
                    // The last loop looks the file up by this name. Without a stored name it is
                    // the last part of the path, so /photos/IMG_1.JPG is found as IMG_1.JPG.
                    secondFilePaths.emplace(
                        master->pairedFileName().value_or(std::filesystem::path(second).filename().string()),
                        second);
                }
            }
        if (source->versions())
            for (const auto& version : *source->versions()) {
                if (!version)
                    continue;
                // A version shares the fate of its master's file, and is named as the photo it is.
                std::vector<const IssueNote*> found;
                std::shared_ptr<MasterDefinition> master;
                if (const auto uuid = version->masterUuid()) {
                    master = source->master(*uuid);
                    // A copy, so that further versions of the photo find the notes too; the
                    // photo's issues thus show on its own row and on those of its versions.
                    if (auto it = masterNotes.find(*uuid); it != masterNotes.end())
                        found = it->second;
                }
                takeOwn(found, SourceIdentity::Of::version, version->uuid());
                row(versionType, versionRowName(*version, master.get()), version->masterPath().value_or(""),
                    !found.empty(), join(found));
            }
        if (source->videos())
            for (const auto& video : *source->videos()) {
                if (!video)
                    continue;
                // A video's row stands for its versions, which have none of their own.
                std::vector<const IssueNote*> found;
                takeOwn(found, SourceIdentity::Of::video, video->uuid());
                if (videoVersionsNamed)
                    if (const auto versions = source->videoVersionsOf(*video))
                        for (const auto& version : *versions)
                            if (version)
                                takeOwn(found, SourceIdentity::Of::videoVersion, version->uuid());
                // Videos have an index of their own, so a photo's issue filed by name cannot land
                // on a video of the same name.
                take(found, byVideoName, video->defaultDescription(),
                     sharedName(video->defaultDescription()));
                row(videoType, video->defaultDescription(), video->videoPath().value_or(""), !found.empty(),
                    join(found));
            }
    }
    // What is left are the notes whose identity, path or name matched no item, and all of them
    // when there is no source.
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (used[i])
            continue;
        const Proxy& object = *notes[i].first;
        const auto& identity = object.identity();
        std::string path = object.kind() == Proxy::Kind::fileOnDisk ? object.name() : std::string();
        std::vector<const IssueNote*> found{&notes[i].second};
        // Marked before takeOwn runs, which would otherwise find this note by its identity and add
        // it a second time.
        used[i] = true;
        if (identity && identity->of == SourceIdentity::Of::pairedFile) {
            // The second file's row, at its path, holds every issue about it.
            takeOwn(found, identity->of, identity->uuid);
            if (const auto first = source ? source->master(identity->uuid) : nullptr)
                if (const auto second = first->pairedFilePath())
                    path = *second;
        } else if (!identity && object.kind() == Proxy::Kind::master) {
            // A photo's note that matched no photo by name may be about the second file of a pair,
            // whose name then gives the path.
            if (auto it = secondFilePaths.find(object.name()); it != secondFilePaths.end())
                path = it->second;
        }
        row(object.objectTypeText(), object.objectText(), path, true, join(found));
    }
    return text;
}

// Only photos, videos and albums decide the name; lost versions or people do not change it. For a
// source of 10 photos, 0 written gives the failed name, 9 the partly converted one and 10
// convertedName.
std::string historyNameOfRun(const CatalogCreatorResult& result, const std::string& catalogName,
                             const std::string& convertedName) {
    const auto& masters = result.masterCount();
    const auto& videos = result.videoCount();
    const auto& albums = result.albumsCount();
    const std::int64_t expected = masters.expected + videos.expected;
    // Without the test for expected, a source with neither photos nor videos would be called
    // failed, as 0 of 0 also leaves 0 written.
    if (expected > 0 && masters.actual + videos.actual == 0)
        return fillLocalizedFormat(localized("%@ [Conversion failed]",
                                             "The name of a conversion that wrote none of the photos. Has 1 "
                                             "string parameter.",
                                             "%@ [Conversion failed]"),
                                   {catalogName});
    if (masters.actual < masters.expected || videos.actual < videos.expected ||
        albums.actual < albums.expected)
        return fillLocalizedFormat(localized("%@ [Partly converted]",
                                             "The name of a conversion that lost some of the photos, videos "
                                             "or albums. Has 1 string parameter.",
                                             "%@ [Partly converted]"),
                                   {catalogName});
    return convertedName;
}

// These texts are fixed English, not localized. Each count reads as written of expected, such as
// "4 of 6 masters".
std::string composeLogEnd(const CatalogCreatorResult& result, const Date& ended) {
    const auto count = [](const CatalogCreatorResult::Count& c) {
        return std::to_string(c.actual) + " of " + std::to_string(c.expected);
    };
    std::string text = "Ended: " + logDateText(ended);
    text += "\nWritten: " + count(result.masterCount()) + " masters, " + count(result.versionCount()) +
            " versions, " + count(result.videoCount()) + " videos, " + count(result.albumsCount()) +
            " albums, " + count(result.facesCount()) + " people";
    text += "\nIssues: " + std::to_string(countedIssues(result)) + " (see conversion.log.csv)\n";
    return text;
}

// Gives a copy whose timing is worked out anew from the two dates, while the counts come over with
// the copy. Without a timing category there is nothing to redo, and the copy is returned as it is.
CatalogCreatorResult resultTimedAt(const CatalogCreatorResult& result, const Date& prepared,
                                   const Date& ended, const std::string& libraryName) {
    CatalogCreatorResult timed = result;
    if (!result.issues(CatalogCreatorIssueCategory::timing))
        return timed;
    timed.clearIssues();
    // Reads from result because timed has just been emptied of its issues. The timing is made
    // again at its turn among the categories, and the others are added back entry by entry.
    for (const CatalogCreatorIssueCategory category : result.issueCategories()) {
        if (category == CatalogCreatorIssueCategory::timing) {
            timed.timingSummary(prepared, libraryName, ended);
            continue;
        }
        if (const auto* map = result.issues(category))
            for (const auto& [sub, objects] : *map)
                for (const auto& object : objects)
                    timed.addIssue(category, sub, object);
    }
    return timed;
}

std::optional<std::filesystem::path> standardKeptReportsFolder() {
    if (auto data = userDataFolder())
        return *data / "quor" / "Reports";
    return std::nullopt;
}

// The report path is set only after both files are written, so its presence means success; each
// earlier way out leaves the reason in failure. An empty log is left out and is no failure.
KeptReport keepRunReport(const std::filesystem::path& folder, const Date& ended, std::string_view report,
                         std::string_view log) {
    KeptReport kept;
    if (!createPrivateFolders(folder)) {
        kept.failure = "'" + folder.string() + "' could not be made";
        return kept;
    }
    // floor takes 59.9 seconds to 59 and also rounds times before 1970 down, where a plain cast
    // would go towards zero.
    const auto seconds = static_cast<std::time_t>(std::floor(ended.timeIntervalSince1970()));
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    // The time is in UTC, so the name does not depend on the computer's time zone. tm_year counts
    // from 1900 and tm_mon from 0, hence the additions, and the leading zeros let the names sort
    // by time.
    const std::string name = fmt::format("Run {:04d}-{:02d}-{:02d} {:02d}.{:02d}.{:02d}", tm.tm_year + 1900,
                                         tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    // A folder of its own, made by this call alone: mkdir fails on anything already there.
    std::filesystem::path own;
    // The first try has no number, the next ones end in 2, 3 and so on. Only a name already taken
    // leads to another try; any other error, or the thousandth name being taken too, ends the
    // call.
    for (int number = 1;; ++number) {
        own = folder / (number == 1 ? name : name + " " + std::to_string(number));
        if (::mkdir(own.c_str(), 0700) == 0)
            break;
        if (errno != EEXIST || number >= 1000) {
            kept.failure = "'" + own.string() + "' could not be made: " + std::strerror(errno);
            return kept;
        }
    }
    const std::filesystem::path reportFile = own / std::string(CatalogCreatorResult::reportFileName);
    if (auto failure = replaceFileAtomically(reportFile, report)) {
        kept.failure = *failure;
        return kept;
    }
    if (!log.empty())
        if (auto failure = replaceFileAtomically(own / conversionLogFileName, log)) {
            kept.failure = *failure;
            return kept;
        }
    kept.report = reportFile;
    return kept;
}

std::string keptReportText(const KeptReport& kept) {
    if (kept.report)
        return fillLocalizedFormat(localized("RunReport.KeptInDataFolder",
                                             "Where the report of a run went when its disk could not take "
                                             "it. Takes 1 %@ parameter: the report's path",
                                             "Its report is in '%@'."),
                                   {kept.report->string()});
    return fillLocalizedFormat(localized("RunReport.NotWritten",
                                         "A run's report that could be written nowhere. Takes 1 %@ "
                                         "parameter: the reason",
                                         "Its report could not be written: %@"),
                               {kept.failure});
}

} // namespace quor
