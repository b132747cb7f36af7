// What follows a photo's copy, in every writer that copies: the folder tree, Lightroom, Photos, Capture
// One and Luminar AI, each over a small source of three plain photos and one photo whose copy meets
// one outcome: made; renamed, because a file of the user's took its name at the moment it was named;
// failed, its file gone when its copy runs; refused, the disk refusing its name; the first file of a
// RAW+JPEG pair failed; a preview made for a version whose copy failed. For every outcome and writer:
// no row of the catalog points at a file the run did not make (a failed copy kept as a reference
// points at its source), the photo is held where its outcome puts it, the report's line for it is the
// same text in every writer, no row tells of a file that is not there, and the counts say how many
// photos reached the destination.

#include "catalog-library/Catalogs/Conversion/CopiedFiles.h"
#include "catalog-library/tests/Families/FileSystem/FoldersFakes.h"
#include "catalog-library/tests/Families/Photos/PhotosTestLibraries.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "catalog-library/tests/support/WrittenFacts.h"
#include "core/Localization/Localized.h"
#include "database/Database.h"
#include "platform/FileSystem/DiskCalls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace quor::testing;
using namespace quor::testing::written_facts;

// The writers that copy, and whether each keeps a photo it cannot copy as a reference to its file.
struct CopyingWriter {
    Writer writer;
    const char* name;
    bool holdsReferences;
    // A RAW+JPEG pair of one stem stays one photo (its JPEG a companion of the RAW's copy).
    bool keepsPairs;
    // Versions' previews can be written (Lightroom's own previews; elsewhere a preview made a master).
    bool writesPreviews;
    // The file of a RAW+JPEG pair whose copy is made first: the pair's own where it is one photo.
    const char* pairsFirstFile;
};

const std::vector<CopyingWriter>& copyingWriters() {
    static const std::vector<CopyingWriter> writers{
        {Writer::folderTree, "folder tree", false, false, true, "DSC_8.NEF"},
        {Writer::lightroom, "Lightroom", true, true, true, "DSC_8.NEF"},
        // Photos writes no previews of versions; the JPEG of a pair is its original, the RAW beside it.
        {Writer::photos, "Photos", true, true, false, "DSC_8.JPG"},
        {Writer::captureOne, "Capture One", true, false, true, "DSC_8.NEF"},
        {Writer::luminarAI, "Luminar AI", true, false, true, "DSC_8.NEF"},
    };
    return writers;
}

// At the moment a copy is named on the disk (a link or a rename that replaces nothing), what a test
// asks of one name: a file of the user's saved there first, or a refusal with the system's error.
// Every other call is the system's.
class AtNaming final : public disk_calls::Seam {
public:
    struct Step {
        std::string name;
        // Saved at the name in its folder, when set, just before the copy takes it.
        std::optional<std::string> usersBytes;
        // The system's error the naming answers, when set.
        int refusal = 0;
        // Every name that holds `name` is asked, not only `name` itself.
        bool anyHolding = false;
    };

    explicit AtNaming(std::vector<Step> steps) : _steps(std::move(steps)) {}

    int renameAt(int fromFolderFd, const char* from, int toFolderFd, const char* to,
                 unsigned flags) override {
        if (const int error = naming(toFolderFd, to))
            return refuse(error);
        return disk_calls::system::renameAt(fromFolderFd, from, toFolderFd, to, flags);
    }
    int linkAt(int fromFolderFd, const char* from, int toFolderFd, const char* to, int flags) override {
        if (const int error = naming(toFolderFd, to))
            return refuse(error);
        return disk_calls::system::linkAt(fromFolderFd, from, toFolderFd, to, flags);
    }
    int openUnnamedAt(int folderFd, int flags, mode_t mode) override {
        return disk_calls::system::openUnnamedAt(folderFd, flags, mode);
    }
    int statxAt(int folderFd, const char* name, int flags, unsigned mask, struct statx* status) override {
        return disk_calls::system::statxAt(folderFd, name, flags, mask, status);
    }
    int nameToHandleAt(int folderFd, const char* name, struct file_handle* handle, int* mountId,
                       int flags) override {
        return disk_calls::system::nameToHandleAt(folderFd, name, handle, mountId, flags);
    }
    int setAttribute(int fd, const char* name, const void* value, std::size_t size, int flags) override {
        return disk_calls::system::setAttribute(fd, name, value, size, flags);
    }
    int changeMode(int fd, mode_t mode) override { return disk_calls::system::changeMode(fd, mode); }

    // Where the user's file was saved, once it was.
    std::optional<fs::path> usersFile() const {
        std::lock_guard lock(_mutex);
        return _usersFile;
    }
    // Every name a copy or file of the run was given, in order.
    std::vector<std::string> named() const {
        std::lock_guard lock(_mutex);
        return _named;
    }

private:
    static int refuse(int error) {
        errno = error;
        return -1;
    }

    int naming(int folderFd, const char* to) {
        std::lock_guard lock(_mutex);
        _named.push_back(to);
        for (auto& step : _steps) {
            if (step.anyHolding ? std::string_view(to).find(step.name) == std::string_view::npos
                                : step.name != to)
                continue;
            if (step.refusal)
                return step.refusal;
            if (step.usersBytes && !_usersFile) {
                const int fd = ::openat(folderFd, to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                if (fd >= 0) {
                    const std::string& bytes = *step.usersBytes;
                    EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
                    ::close(fd);
                    _usersFile = fs::read_symlink("/proc/self/fd/" + std::to_string(folderFd)) / to;
                }
            }
        }
        return 0;
    }

    mutable std::mutex _mutex;
    std::vector<Step> _steps;
    std::optional<fs::path> _usersFile;
    std::vector<std::string> _named;
};

// The seam installed for one run.
struct InstalledSeam {
    explicit InstalledSeam(std::shared_ptr<disk_calls::Seam> seam) {
        disk_calls::installSeam(std::move(seam));
    }
    ~InstalledSeam() { disk_calls::installSeam(nullptr); }
    InstalledSeam(const InstalledSeam&) = delete;
    InstalledSeam& operator=(const InstalledSeam&) = delete;
};

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The report's content rows, as "object: text", with `cell` (the folder of one run, which differs
// between writers) written "<cell>".
std::multiset<std::string> contentRows(const CatalogCreatorResult& result, const fs::path& cell) {
    std::multiset<std::string> rows;
    for (const auto& [object, text] : contentRowsOf(result)) {
        std::string row = object + ": " + text;
        for (std::size_t at; (at = row.find(cell.string())) != std::string::npos;)
            row.replace(at, cell.string().size(), "<cell>");
        rows.insert(row);
    }
    return rows;
}

// The rows of `rows` that name one of `names` as their object, or whose text holds one of them.
std::multiset<std::string> naming(const std::multiset<std::string>& rows,
                                  const std::set<std::string>& names) {
    std::multiset<std::string> found;
    for (const auto& row : rows)
        for (const auto& name : names)
            if (row.rfind(name + ": ", 0) == 0 || row.find(name) != std::string::npos) {
                found.insert(row);
                break;
            }
    return found;
}

std::string listed(const std::multiset<std::string>& rows) {
    std::string text;
    for (const auto& row : rows)
        text += "  " + row + "\n";
    return text;
}

// The outcome one photo's copy meets.
enum class Outcome { made, renamed, failed, refused, pairsFirstFailed, previewFailed };

const char* outcomeName(Outcome outcome) {
    switch (outcome) {
    case Outcome::made:
        return "copy made";
    case Outcome::renamed:
        return "copy renamed";
    case Outcome::failed:
        return "copy failed";
    case Outcome::refused:
        return "copy refused";
    case Outcome::pairsFirstFailed:
        return "the first file of a pair failed";
    case Outcome::previewFailed:
        return "a preview whose copy failed";
    }
    return "?";
}

// A photo whose source records its pixel size (Luminar notes one without).
// Its version's preview becomes a photo of its own, with the version that shows it.
struct SizedMaster : DatedFolderMaster {
    using DatedFolderMaster::DatedFolderMaster;
    std::optional<double> pixelWidth() const override { return 32; }
    std::optional<double> pixelHeight() const override { return 24; }
    VersionPreviewMaster synthesize(const VersionDefinition& version, const VersionPreview& preview,
                                    const std::string&, bool) const override {
        if (!preview.path)
            return {};
        auto master = std::make_shared<SizedMaster>("preview-" + version.uuid(), *preview.path);
        master->dated = dated;
        return {master, std::make_shared<FakeVersion>(master->uuid() + "-v", master->uuid(), true),
                preview.path};
    }
};

// One run: the writer, the outcome, and what the run wrote and said.
struct Cell {
    const CopyingWriter* writer = nullptr;
    fs::path folder;
    Converted converted;
    // The user's file saved at the photo's name, where one was.
    std::optional<fs::path> usersFile;
    std::vector<std::string> named;
    // Each source file taken away once the run decided to copy it.
    std::vector<fs::path> removed;
    std::multiset<std::string> rows;
};

class CopyOutcomes : public ::testing::Test {
protected:
    void SetUp() override {
        setLocalizationTable({});
        setMetaContainerFactory(std::make_shared<FakeMetaContainerFactory>());
    }
    void TearDown() override { setMetaContainerFactory(nullptr); }

    // Converts a source of three plain photos and the one of `outcome` into `writer`, in a folder of its
    // own.
    Cell convert(const CopyingWriter& writer, Outcome outcome) {
        Cell cell;
        cell.writer = &writer;
        cell.folder =
            folder.makeDirectory(std::string("cell-") + std::to_string(static_cast<int>(writer.writer)) +
                                 "-" + std::to_string(static_cast<int>(outcome)));
        const fs::path source = cell.folder / "src";
        auto reader = std::make_shared<FolderReader>();
        reader->type = CatalogType::Lightroom;
        reader->url = cell.folder / "source.lrcat";
        // The source's summary: each JPEG, each RAW, each pair of the two (counted in both).
        CatalogPhotoCount count;
        int second = 0;
        const auto photo = [&](const std::string& name) {
            const fs::path file = source / name;
            fs::create_directories(file.parent_path());
            std::ofstream(file, std::ios::binary) << "\xFF\xD8\xFF\xE0 the photo " << name;
            auto master = std::make_shared<SizedMaster>(name, file);
            master->dated.date = Date::since1970(1625392800 + 60 * second++); // 4 July 2021, 10:00 UTC
            reader->_masters.push_back(master);
            reader->_versions.push_back(std::make_shared<FakeVersion>(name + "-v", name, true));
            ++(file.extension() == ".NEF" ? count.rawMasterCount : count.jpegMasterCount);
            return master;
        };
        for (const char* name : {"P1.jpg", "P2.jpg", "P3.jpg"})
            photo(name);

        std::vector<AtNaming::Step> steps;
        std::function<void(CatalogCreatorOptions&)> adjust;
        switch (outcome) {
        case Outcome::made:
            photo("Lake.jpg");
            break;
        case Outcome::renamed:
            photo("Lake.jpg");
            steps.push_back({"Lake.jpg", std::string("the user's photo, saved during the run"), 0});
            break;
        case Outcome::failed:
            photo("Lake.jpg");
            cell.removed.push_back(source / "Lake.jpg");
            break;
        case Outcome::refused:
            photo("Lake.jpg");
            steps.push_back({"Lake.jpg", std::nullopt, EINVAL});
            break;
        case Outcome::pairsFirstFailed: {
            // One photo of the source, whichever way a writer writes it.
            auto raw = photo("DSC_8.NEF");
            raw->_isTrulyRaw = true;
            const fs::path jpeg = source / "DSC_8.JPG";
            // A real picture: the JPEG written as a photo of its own is measured from its file.
            EXPECT_TRUE(writePlaceholderImage(jpeg));
            raw->paired = jpeg.string();
            ++count.jpegMasterCount;
            ++count.dualFormatMasterCount;
            cell.removed.push_back(source / writer.pairsFirstFile);
            break;
        }
        case Outcome::previewFailed: {
            photo("Tree.jpg");
            // A second version of Tree, whose preview the writer writes as the version's picture.
            auto edit = std::make_shared<FakeVersion>("Tree.jpg-edit", "Tree.jpg", false);
            edit->_versionName = "Tree edited";
            reader->_versions.push_back(edit);
            const fs::path preview = cell.folder / "previews" / "Tree-edit.jpg";
            fs::create_directories(preview.parent_path());
            std::ofstream(preview, std::ios::binary) << "\xFF\xD8\xFF\xE0 the preview";
            reader->previewFiles[edit->uuid()] = preview;
            // Its copy cannot be written, under whatever name the writer gives it.
            steps.push_back({"Tree-edit", std::nullopt, EACCES, true});
            adjust = [](CatalogCreatorOptions& options) {
                options.previewImportType = PreviewImportType::Always;
            };
            break;
        }
        }
        count.versionCount = static_cast<std::int64_t>(reader->_versions.size());
        reader->info.photoCount = count;

        auto seam = std::make_shared<AtNaming>(steps);
        {
            const InstalledSeam installed(seam);
            cell.converted = convertInto(writer.writer, reader, cell.folder / "out", false, adjust, [&] {
                for (const auto& file : cell.removed)
                    fs::remove(file);
            });
        }
        cell.usersFile = seam->usersFile();
        cell.named = seam->named();
        if (cell.converted.run.result)
            cell.rows = contentRows(*cell.converted.run.result, cell.folder);
        return cell;
    }

    // The file each row of the catalog points at; the folder tree's: every file it holds.
    static std::set<fs::path> pointedAt(const Cell& cell) {
        std::set<fs::path> paths;
        const Converted& converted = cell.converted;
        if (cell.writer->writer == Writer::lightroom) {
            // Every file row, the previews' too.
            Database db(converted.catalog);
            db.forEachRow("SELECT rf.absolutePath || fo.pathFromRoot || fi.idx_filename AS path "
                          "FROM AgLibraryFile fi JOIN AgLibraryFolder fo ON fo.id_local = fi.folder "
                          "JOIN AgLibraryRootFolder rf ON rf.id_local = fo.rootFolder",
                          {}, [&](const quor::Row& row) { paths.insert(row.get<std::string>("path")); });
            return paths;
        }
        for (const auto& written : converted.held) {
            // The folder tree holds every file of its folders; the user's is none of its own.
            if (cell.writer->writer == Writer::folderTree && cell.usersFile &&
                cell.usersFile->filename() == written.name &&
                cell.usersFile->parent_path() == converted.masters / written.folder)
                continue;
            const fs::path folder = written.folder.rfind("/", 0) == 0 ? fs::path(written.folder)
                                                                      : converted.masters / written.folder;
            paths.insert((folder / written.name).lexically_normal());
        }
        return paths;
    }

    // Where the photo's copy named `name` lies (its layout's folder, found by the copies beside it).
    static std::optional<fs::path> copyIn(const Cell& cell, const std::string& name) {
        for (const auto& path : pointedAt(cell))
            if (path.filename() == name)
                return path;
        return std::nullopt;
    }

    // What holds in every cell: the run completed; every row points at a file the run made, or at a
    // source's file it keeps as a reference (one taken away meanwhile included); none at the user's
    // file.
    static void expectRowsAtWhatTheRunMade(const Cell& cell) {
        const auto& run = cell.converted.run;
        ASSERT_TRUE(run.completed && run.result) << run.failure;
        const fs::path source = cell.folder / "src";
        for (const auto& path : pointedAt(cell)) {
            SCOPED_TRACE(path.string());
            if (cell.usersFile) {
                EXPECT_NE(path, *cell.usersFile) << "a row points at the user's file";
            }
            const bool taken =
                std::find(cell.removed.begin(), cell.removed.end(), path) != cell.removed.end();
            EXPECT_TRUE(fs::is_regular_file(path) || taken) << "a row points at a file the run did not make";
            if (fs::is_regular_file(path) && path.string().rfind(source.string() + "/", 0) != 0) {
                EXPECT_NE(contents(path), "the user's photo, saved during the run");
            }
        }
    }

    static void expectCount(const Cell& cell, CatalogCreatorResult::Count count) {
        if (cell.converted.run.result) {
            EXPECT_EQ(cell.converted.run.result->masterCount(), count)
                << cell.converted.run.result->csvReport();
        }
    }

    // The rows naming `names`, the same in every writer of `cells` (the first one's shown as the others'
    // expected).
    static void expectOneText(const std::vector<Cell>& cells, const std::set<std::string>& names) {
        const Cell* first = nullptr;
        for (const auto& cell : cells) {
            if (!first) {
                first = &cell;
                continue;
            }
            EXPECT_EQ(naming(cell.rows, names), naming(first->rows, names))
                << cell.writer->name << " against " << first->writer->name << ":\n"
                << listed(naming(cell.rows, names)) << "against\n"
                << listed(naming(first->rows, names));
        }
    }

    TestFolder folder;
};

// The copy made as planned: the photo's row names its copy, and its report says nothing of it.
TEST_F(CopyOutcomes, aCopyMadeIsTheRowOfItsCopy) {
    for (const auto& writer : copyingWriters()) {
        SCOPED_TRACE(writer.name);
        const Cell cell = convert(writer, Outcome::made);
        expectRowsAtWhatTheRunMade(cell);
        const auto copy = copyIn(cell, "Lake.jpg");
        ASSERT_TRUE(copy) << "no row names Lake.jpg";
        EXPECT_NE(copy->string().rfind((cell.folder / "out").string() + "/", 0), std::string::npos);
        EXPECT_EQ(contents(*copy), contents(cell.folder / "src/Lake.jpg"));
        EXPECT_EQ(naming(cell.rows, {"Lake.jpg"}), std::multiset<std::string>{}) << listed(cell.rows);
        expectCount(cell, {4, 4, 0});
    }
}

// A file of the user's saved at the copy's name as the copy is named: the copy takes the next free
// name, the row names it there, the user's file stays theirs, and every writer's report says so in one
// text that names the name the copy took.
TEST_F(CopyOutcomes, aCopyRenamedBecauseTheUsersFileTookItsNameIsTheRowOfItsNewName) {
    std::vector<Cell> cells;
    for (const auto& writer : copyingWriters()) {
        SCOPED_TRACE(writer.name);
        Cell cell = convert(writer, Outcome::renamed);
        expectRowsAtWhatTheRunMade(cell);
        ASSERT_TRUE(cell.usersFile) << "the copy was never named Lake.jpg; names: "
                                    << ::testing::PrintToString(cell.named);
        EXPECT_EQ(contents(*cell.usersFile), "the user's photo, saved during the run");
        const auto copy = copyIn(cell, "Lake1.jpg");
        ASSERT_TRUE(copy) << "no row names Lake1.jpg";
        EXPECT_EQ(copy->parent_path(), cell.usersFile->parent_path());
        EXPECT_EQ(contents(*copy), contents(cell.folder / "src/Lake.jpg"));
        const auto rows = naming(cell.rows, {"Lake.jpg", "Lake1.jpg"});
        EXPECT_EQ(rows.size(), 1u) << "one row tells of the rename:\n" << listed(cell.rows);
        for (const auto& row : rows)
            EXPECT_NE(row.find("Lake1.jpg"), std::string::npos) << row;
        expectCount(cell, {4, 4, 0});
        cells.push_back(std::move(cell));
    }
    expectOneText(cells, {"Lake.jpg", "Lake1.jpg"});
}

// A copy whose file is gone when it runs, or whose name the disk refuses as it is named: no row at its
// planned name and nothing of it in the output; a writer that holds references keeps the photo as a
// reference to its file where the source keeps it, in the one text, and counts it as written; the
// folder tree, which holds none, counts it lost.
TEST_F(CopyOutcomes, aCopyFailedOrRefusedLeavesNoRowAtItsNameAndIsKeptAsAReference) {
    for (const Outcome outcome : {Outcome::failed, Outcome::refused}) {
        SCOPED_TRACE(outcomeName(outcome));
        std::vector<Cell> referencing;
        for (const auto& writer : copyingWriters()) {
            SCOPED_TRACE(writer.name);
            Cell cell = convert(writer, outcome);
            expectRowsAtWhatTheRunMade(cell);
            const fs::path source = cell.folder / "src/Lake.jpg";
            for (const auto& entry : fs::recursive_directory_iterator(cell.folder / "out"))
                EXPECT_NE(entry.path().stem(), "Lake") << "a file of the copy: " << entry.path();
            const auto rows = naming(cell.rows, {"Lake.jpg"});
            if (writer.holdsReferences) {
                EXPECT_EQ(copyIn(cell, "Lake.jpg"), std::optional<fs::path>(source))
                    << "not kept as a reference";
                EXPECT_EQ(rows, (std::multiset<std::string>{
                                    "Lake.jpg: " + copied_files::keptAsReferenceText(
                                                       (fs::path("<cell>") / "src/Lake.jpg").string())}))
                    << listed(cell.rows);
                expectCount(cell, {4, 4, 0});
                referencing.push_back(std::move(cell));
            } else {
                EXPECT_EQ(copyIn(cell, "Lake.jpg"), std::nullopt);
                expectCount(cell, {4, 3, 1});
            }
        }
        expectOneText(referencing, {"Lake.jpg"});
    }
}

// The RAW of a RAW+JPEG pair whose file is gone when its copy runs. Where the pair is written as two
// photos, the RAW is kept as a reference (the folder tree loses it) and its JPEG is copied under its
// own name; where the pair stays one photo, nothing of its copy is left (its JPEG neither) and the
// photo is kept as a reference to its files where they lie. Either way in the one text.
TEST_F(CopyOutcomes, theFirstFileOfAPairFailedLeavesNoRowAtItsCopies) {
    std::vector<Cell> apart;
    for (const auto& writer : copyingWriters()) {
        SCOPED_TRACE(writer.name);
        Cell cell = convert(writer, Outcome::pairsFirstFailed);
        expectRowsAtWhatTheRunMade(cell);
        const fs::path raw = cell.folder / "src/DSC_8.NEF";
        const auto rows = naming(cell.rows, {"DSC_8.NEF", "DSC_8.JPG"});
        const auto kept = [&](const std::string& file) {
            const std::string text =
                copied_files::keptAsReferenceText((fs::path("<cell>") / "src" / file).string());
            return std::count_if(rows.begin(), rows.end(), [&](const std::string& row) {
                return row.size() > text.size() &&
                       row.compare(row.size() - text.size(), text.size(), text) == 0;
            });
        };
        for (const auto& entry : fs::recursive_directory_iterator(cell.folder / "out"))
            EXPECT_NE(entry.path().filename(), writer.pairsFirstFile)
                << "a copy of the file: " << entry.path();
        if (writer.keepsPairs) {
            for (const auto& entry : fs::recursive_directory_iterator(cell.folder / "out"))
                EXPECT_NE(entry.path().stem(), "DSC_8") << "a file of the pair's copy: " << entry.path();
            EXPECT_EQ(copyIn(cell, writer.pairsFirstFile),
                      std::optional<fs::path>(cell.folder / "src" / writer.pairsFirstFile))
                << "not kept as a reference";
            EXPECT_EQ(kept(writer.pairsFirstFile), 1) << listed(cell.rows);
            expectCount(cell, {4, 4, 0});
            continue;
        }
        const auto jpeg = copyIn(cell, "DSC_8.JPG");
        ASSERT_TRUE(jpeg) << "the pair's JPEG is not copied";
        EXPECT_EQ(contents(*jpeg), contents(cell.folder / "src/DSC_8.JPG"));
        if (writer.holdsReferences) {
            EXPECT_EQ(copyIn(cell, "DSC_8.NEF"), std::optional<fs::path>(raw)) << "not kept as a reference";
            EXPECT_EQ(kept("DSC_8.NEF"), 1) << listed(cell.rows);
            expectCount(cell, {5, 5, 0});
            apart.push_back(std::move(cell));
        } else {
            EXPECT_EQ(copyIn(cell, "DSC_8.NEF"), std::nullopt);
            // The JPEG's sidecar describes the JPEG, under whichever name it took.
            for (const auto& sidecar : {jpeg->parent_path() / "DSC_8.xmp", fs::path(jpeg->string() + ".xmp")})
                if (fs::exists(sidecar)) {
                    EXPECT_EQ(contents(sidecar), "<xmp entity='DSC_8.NEF-v-paired'/>") << sidecar;
                }
            // Nothing keeps the plain sidecar name when the RAW's copy is not there: the JPEG's sidecar
            // takes it, and no row says another file keeps it.
            EXPECT_TRUE(fs::exists(jpeg->parent_path() / "DSC_8.xmp"));
            EXPECT_FALSE(fs::exists(jpeg->string() + ".xmp"));
            for (const auto& row : rows)
                EXPECT_EQ(row.find("keeps the plain sidecar name"), std::string::npos) << row;
            expectCount(cell, {5, 4, 1});
        }
    }
    // A pair kept as one is kept as a reference to its own first file, which differs between writers.
    expectOneText(apart, {"DSC_8.NEF", "DSC_8.JPG"});
}

// A version's preview whose copy failed as it was named: no row points at it (Lightroom's preview row
// neither), nothing counts it as written, and the report tells of it in one text. Photos writes no
// previews of versions: it has no such cell.
TEST_F(CopyOutcomes, aPreviewWhoseCopyFailedLeavesNoRowAndIsNotCounted) {
    std::vector<Cell> cells;
    for (const auto& writer : copyingWriters()) {
        if (!writer.writesPreviews)
            continue;
        SCOPED_TRACE(writer.name);
        Cell cell = convert(writer, Outcome::previewFailed);
        expectRowsAtWhatTheRunMade(cell);
        ASSERT_TRUE(cell.converted.run.result);
        EXPECT_EQ(cell.converted.run.result->previewsCount(), 0) << cell.converted.run.result->csvReport();
        for (const auto& path : pointedAt(cell))
            EXPECT_EQ(path.string().find("Tree-edit"), std::string::npos) << path;
        EXPECT_TRUE(copyIn(cell, "Tree.jpg")) << "the master's copy";
        EXPECT_FALSE(naming(cell.rows, {"Tree-edit.jpg", "Tree edited"}).empty())
            << "no row tells of the preview:\n"
            << listed(cell.rows) << "names given: " << ::testing::PrintToString(cell.named);
        cells.push_back(std::move(cell));
    }
    expectOneText(cells, {"Tree-edit.jpg", "Tree edited"});
}

} // namespace
} // namespace quor
