/*
 * Exercises folder archiving, file sealing and the opening of sealed models on real files, each
 * test in a temporary directory of its own. Round trips build a small model folder, pack it,
 * unpack it elsewhere and compare the two trees. Refusals check the kind of error and also what is
 * left on disk, since a failed call must leave neither a result nor a hidden staging folder.
 * Archives with forbidden entries are written straight through libarchive, so they do not depend
 * on what the helper's own writer would accept. The full-disk test runs in a child process, which
 * reports its result through its exit code.
 */
#include "core/Archive/ArchiveErrors.h"
#include "core/Archive/ChaChaPoly.h"
#include "core/Archive/EncryptedArchiveHelper.h"
#include "core/Archive/MLModelArchiveHelper.h"
#include "platform/TemporaryDirectory/PrivateTemporaryDirectory.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fcntl.h>
#include <fstream>
#include <numeric>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace quor {
namespace {

// Fills the 32 bytes ChaCha20-Poly1305 needs with consecutive values from the seed on: makeKey(1)
// is 1 to 32, makeKey(2) is 2 to 33. Different seeds therefore give different keys, and the same
// seed gives the same key again.
SymmetricKey makeKey(std::uint8_t seed) {
    std::vector<std::uint8_t> bytes(32);
    std::iota(bytes.begin(), bytes.end(), seed);
    return SymmetricKey(bytes);
}

// Creates missing parent folders and replaces an existing file. The stream is a temporary that
// closes at the end of its statement, so the text can be read back right after the call.
void writeText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty text, so a check for an empty or missing file
// needs more than this function.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ArchiveTest : public ::testing::Test {
protected:
    // The directory is unique for each test, so fixed names such as "sealed1" or "target" cannot
    // collide between tests that run at the same time.
    void SetUp() override { dir = PrivateTemporaryDirectory::shared().makeUniqueDirectory("ArchiveTests."); }
    void TearDown() override { fs::remove_all(dir); }

    // A small model folder: nested files, an empty file, an executable, a link inside.
    fs::path makeModel(const std::string& name = "Model") {
        const fs::path model = dir / name;
        writeText(model / "model.mil", "program(1.0)\n");
        // 100003 bytes with a tail that differs from the long run before it, so that a copy cut
        // short or filled up wrongly at its end fails the comparison.
        writeText(model / "weights" / "weight.bin", std::string(100000, '\x7f') + "end");
        writeText(model / "empty", "");
        writeText(model / "run.sh", "#!/bin/sh\n");
        fs::permissions(model / "run.sh",
                        fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
        fs::create_directories(model / "emptyFolder");
        // The target is relative to the link's own folder, so in an extracted copy the link leads
        // to the copy's weights and not back to the original.
        fs::create_symlink("weights/weight.bin", model / "current");
        return model;
    }

    // `a` is the original and `b` the extracted copy. The names are those makeModel writes, so a
    // new entry there needs its own check here.
    void expectSameModel(const fs::path& a, const fs::path& b) {
        EXPECT_EQ(readText(b / "model.mil"), readText(a / "model.mil"));
        EXPECT_EQ(readText(b / "weights" / "weight.bin"), readText(a / "weights" / "weight.bin"));
        // Checked by type and size, because readText answers the same for an empty file as for a
        // missing one.
        EXPECT_TRUE(fs::is_regular_file(b / "empty"));
        EXPECT_EQ(fs::file_size(b / "empty"), 0u);
        EXPECT_TRUE(fs::is_directory(b / "emptyFolder"));
        EXPECT_TRUE(fs::is_symlink(b / "current"));
        // Compares the stored link text, not the file it leads to: a link rewritten to an absolute
        // path would still open but fail here.
        EXPECT_EQ(fs::read_symlink(b / "current"), "weights/weight.bin");
        EXPECT_NE(fs::status(b / "run.sh").permissions() & fs::perms::owner_exec, fs::perms::none);
        EXPECT_EQ(fs::last_write_time(b / "model.mil"), fs::last_write_time(a / "model.mil"));
    }

    // Leftovers of an extraction (staging folders) next to `destination`.
    std::vector<fs::path> hiddenSiblings(const fs::path& destination) {
        std::vector<fs::path> result;
        // directory_iterator throws on a missing folder. A refused extraction may never have
        // created the parent, and then there are no leftovers either.
        if (!fs::exists(destination.parent_path()))
            return result;
        for (const auto& e : fs::directory_iterator(destination.parent_path()))
            if (e.path().filename().string().rfind(".", 0) == 0)
                result.push_back(e.path());
        return result;
    }

    fs::path dir;
};

TEST_F(ArchiveTest, ArchivingRefusesWhatIsNoFolder) {
    try {
        EncryptedArchiveHelper::archiveFolder(dir / "missing");
        // FAIL() returns from the test, so the later checks run only if the call threw. An
        // exception of another type is not caught here and fails the test as well.
        FAIL();
    } catch (const EncryptedArchiveHelper::Error& e) {
        EXPECT_EQ(e.kind(), EncryptedArchiveHelper::Error::Case::noSuchFileOrFolder);
    }
    writeText(dir / "file", "x");
    try {
        EncryptedArchiveHelper::archiveFolder(dir / "file");
        FAIL();
    } catch (const EncryptedArchiveHelper::Error& e) {
        EXPECT_EQ(e.kind(), EncryptedArchiveHelper::Error::Case::targetIsNotAFolder);
    }
    // The default place for the archive is next to the source, under its name with ".aar" added; a
    // refusal must not leave one there.
    EXPECT_FALSE(fs::exists(dir / "file.aar"));
}

TEST_F(ArchiveTest, FolderRoundTrip) {
    const fs::path model = makeModel();
    const fs::path archive = EncryptedArchiveHelper::archiveFolder(model);
    EXPECT_EQ(archive, dir / "Model.aar");
    EXPECT_TRUE(fs::is_regular_file(archive));

    // The destination's parent is missing: it is created, then the destination.
    const fs::path out = dir / "out" / "deeper" / "Model";
    EncryptedArchiveHelper::extractArchive(archive, out);
    expectSameModel(model, out);
    EXPECT_TRUE(hiddenSiblings(out).empty());

    // An existing empty folder may receive the contents; one with contents is left alone.
    fs::create_directories(dir / "emptyTarget");
    EncryptedArchiveHelper::extractArchive(archive, dir / "emptyTarget");
    expectSameModel(model, dir / "emptyTarget");
    writeText(dir / "busy" / "keep.txt", "mine");
    // Both the old file and the absence of a new one are checked below, as the refusal has to come
    // before anything is merged into the folder.
    EXPECT_THROW(EncryptedArchiveHelper::extractArchive(archive, dir / "busy"), ArchiveFileError);
    EXPECT_EQ(readText(dir / "busy" / "keep.txt"), "mine");
    EXPECT_FALSE(fs::exists(dir / "busy" / "model.mil"));
}

TEST_F(ArchiveTest, ArchiveIntoADestinationFolder) {
    const fs::path model = makeModel();
    const fs::path destination = dir / "b" / "c";
    // Appending "" gives the path a trailing slash, which makes its filename() empty. The archive
    // must still be named after the last real component: "Model/" gives Model.aar.
    const fs::path archive = EncryptedArchiveHelper::archiveFolder(model / "", destination);
    EXPECT_EQ(archive, destination / "Model.aar");

    // Archiving again replaces the archive (here: a damaged one).
    writeText(archive, "damaged");
    EXPECT_EQ(EncryptedArchiveHelper::archiveFolder(model, destination), archive);
    EncryptedArchiveHelper::extractArchive(archive, dir / "x");
    expectSameModel(model, dir / "x");
    EXPECT_TRUE(hiddenSiblings(archive).empty());
}

TEST_F(ArchiveTest, SealingRoundTripAndRefusals) {
    const std::string plaintext = "a model archive, or anything else";
    writeText(dir / "plain", plaintext);
    const SymmetricKey key = makeKey(1);

    EncryptedArchiveHelper::encryptFile(dir / "plain", dir / "sealed1", key);
    EncryptedArchiveHelper::encryptFile(dir / "plain", dir / "sealed2", key);
    // Sealing adds a 12-byte nonce and a 16-byte tag, 28 bytes in all: the 33 bytes of this text
    // become 61.
    EXPECT_EQ(fs::file_size(dir / "sealed1"), plaintext.size() + 28);
    EXPECT_NE(readText(dir / "sealed1"), readText(dir / "sealed2")); // fresh nonce each time

    EncryptedArchiveHelper::decryptFile(dir / "sealed1", dir / "opened", key);
    EXPECT_EQ(readText(dir / "opened"), plaintext);

    // Checks the error code and that no output appeared. ADD_FAILURE does not return, so the
    // output is looked for even when the file was wrongly opened. The calls share one output name,
    // so each of them relies on the earlier ones having left nothing.
    auto expectSealError = [&](const fs::path& input, const SymmetricKey& k, SealedBoxError::Code code) {
        try {
            EncryptedArchiveHelper::decryptFile(input, dir / "refused", k);
            ADD_FAILURE() << input << " was opened";
        } catch (const SealedBoxError& e) {
            EXPECT_EQ(e.code(), code) << input;
        }
        EXPECT_FALSE(fs::exists(dir / "refused"));
    };
    expectSealError(dir / "sealed1", makeKey(2), SealedBoxError::Code::authenticationFailure);

    std::string altered = readText(dir / "sealed1");
    // One flipped bit leaves the length at 61 bytes, so the size check passes and authentication
    // has to find the change.
    altered[20] ^= 1;
    writeText(dir / "altered", altered);
    expectSealError(dir / "altered", key, SealedBoxError::Code::authenticationFailure);

    // One byte less than nonce and tag need together, so this is refused for its size, before a
    // key could matter.
    writeText(dir / "short", std::string(27, 'x'));
    expectSealError(dir / "short", key, SealedBoxError::Code::incorrectParameterSize);

    // An empty plaintext seals to exactly nonce and tag.
    EXPECT_EQ(ChaChaPoly::seal({}, key).size(), 28u);
    EXPECT_TRUE(ChaChaPoly::open(ChaChaPoly::seal({}, key), key).empty());

    // A missing input is an error, not a silent no-op.
    EXPECT_THROW(EncryptedArchiveHelper::decryptFile(dir / "missing", dir / "refused", key),
                 ArchiveFileError);
    EXPECT_FALSE(fs::exists(dir / "refused"));

    // The key's constructor refuses a length other than the expected one here: 16 bytes instead of
    // the 32 makeKey supplies.
    EXPECT_THROW(SymmetricKey(std::vector<std::uint8_t>(16)), SealedBoxError);
}

class ModelArchiveTest : public ArchiveTest {
protected:
    // Leaves the unpacked model at dir/Model, which the tests use as the reference to compare
    // with, and the plain archive beside the sealed one in dir/archives.
    fs::path sealModel(const SymmetricKey& key) {
        const fs::path archive = EncryptedArchiveHelper::archiveFolder(makeModel(), dir / "archives");
        const fs::path sealed = dir / "archives" / "Model.sealed";
        EncryptedArchiveHelper::encryptFile(archive, sealed, key);
        return sealed;
    }

    MLModelArchiveHelper helper() {
        return MLModelArchiveHelper(DispatchQueue("test.MLModelArchiveHelper"), dir / "tmp");
    }
};

TEST_F(ModelArchiveTest, SealedModelOpensOnceIntoTheScratchFolder) {
    fs::create_directories(dir / "tmp");
    const SymmetricKey key = makeKey(7);
    const fs::path sealed = sealModel(key);
    const MLModelArchiveHelper models = helper();

    const fs::path url = models.getModelUrl(sealed, "Model", key);
    EXPECT_EQ(url, dir / "tmp" / ".swap" / "Model");
    expectSameModel(dir / "Model", url);
    // Nothing decrypted was left on disk beside it.
    for (const auto& e : fs::directory_iterator(dir / "tmp" / ".swap"))
        EXPECT_EQ(e.path().filename(), "Model");

    // The second call finds the opened model and neither reads nor opens the archive.
    fs::remove(sealed);
    EXPECT_EQ(models.getModelUrl(sealed, "Model", key), url);

    models.clearSwapFolder();
    EXPECT_FALSE(fs::exists(dir / "tmp" / ".swap"));
    // Clearing again, with the folder already gone, is no error.
    EXPECT_NO_THROW(models.clearSwapFolder());
}

TEST_F(ModelArchiveTest, WrongKeyTruncatedFileAndBadNamesLeaveNothing) {
    fs::create_directories(dir / "tmp");
    const SymmetricKey key = makeKey(7);
    const fs::path sealed = sealModel(key);
    const MLModelArchiveHelper models = helper();
    const fs::path swap = dir / "tmp" / ".swap";

    // The failures share one helper and one model name, so whatever one of them left in the swap
    // folder would show in the checks at the end or be taken for an opened model.
    EXPECT_THROW(models.getModelUrl(sealed, "Model", makeKey(8)), SealedBoxError);

    const std::string bytes = readText(sealed);
    // One byte less still leaves room for nonce and tag, so authentication fails; the 20 bytes of
    // "tiny" are below the minimum of 28. Both arrive as SealedBoxError.
    writeText(dir / "truncated", bytes.substr(0, bytes.size() - 1));
    EXPECT_THROW(models.getModelUrl(dir / "truncated", "Model", key), SealedBoxError);
    writeText(dir / "tiny", bytes.substr(0, 20));
    EXPECT_THROW(models.getModelUrl(dir / "tiny", "Model", key), SealedBoxError);
    EXPECT_THROW(models.getModelUrl(dir / "missing", "Model", key), ArchiveFileError);

    // Sealed data that is no archive.
    writeText(dir / "notes", "just some text");
    // Sealed with the right key, so decryption succeeds and the error has to come from reading the
    // archive.
    EncryptedArchiveHelper::encryptFile(dir / "notes", dir / "notes.sealed", key);
    EXPECT_THROW(models.getModelUrl(dir / "notes.sealed", "Model", key), ArchiveProcessingError);

    // File and key are right here, so only the name can be the cause. Under .swap, "" and "."
    // would mean the folder itself, ".." and "../Model" would lead out of it, and "a/b" is more
    // than one component.
    for (const char* name : {"", ".", "..", "a/b", "../Model"})
        EXPECT_THROW(models.getModelUrl(sealed, name, key), MLModelArchiveHelperHelper) << name;

    EXPECT_FALSE(fs::exists(swap / "Model"));
    // The refusals may or may not create the swap folder; if it exists, it must be empty, hidden
    // entries included.
    if (fs::exists(swap)) {
        EXPECT_TRUE(fs::is_empty(swap));
    }

    // Then the right key opens it.
    EXPECT_NO_THROW(models.getModelUrl(sealed, "Model", key));
    EXPECT_TRUE(fs::exists(swap / "Model" / "model.mil"));
}

// Archives made by hand, with the entries an attacker would put in.
struct EntryDraft {
    std::string path;
    // Stays AE_IFREG for a hard link, which libarchive marks by its target and not by a file type.
    mode_t type = AE_IFREG;
    std::string linkTarget = {}; // symlink target, or hardlink target when `hardlink`
    bool hardlink = false;
    // Written for regular entries that are not hard links, and ignored for the others.
    std::string data = "payload";
};

std::vector<std::uint8_t> makeArchive(const std::vector<EntryDraft>& entries) {
    archive* writer = archive_write_new();
    archive_write_add_filter_zstd(writer);
    archive_write_set_format_pax(writer);
    // libarchive does not grow this buffer, so the finished archive, after compression, has to fit
    // into 1 << 20 = 1048576 bytes.
    std::vector<std::uint8_t> buffer(1 << 20);
    size_t used = 0;
    EXPECT_EQ(archive_write_open_memory(writer, buffer.data(), buffer.size(), &used), ARCHIVE_OK);
    for (const auto& draft : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, draft.path.c_str());
        archive_entry_set_filetype(entry, draft.type);
        archive_entry_set_perm(entry, draft.type == AE_IFDIR ? 0755 : 0644);
        if (draft.type == AE_IFLNK)
            archive_entry_set_symlink(entry, draft.linkTarget.c_str());
        if (draft.hardlink)
            archive_entry_set_hardlink(entry, draft.linkTarget.c_str());
        // Links, folders and device nodes have no body, so their header must announce size 0 and
        // no data may follow it.
        const bool hasData = draft.type == AE_IFREG && !draft.hardlink;
        archive_entry_set_size(entry, hasData ? static_cast<la_int64_t>(draft.data.size()) : 0);
        EXPECT_EQ(archive_write_header(writer, entry), ARCHIVE_OK) << draft.path;
        if (hasData)
            archive_write_data(writer, draft.data.data(), draft.data.size());
        archive_entry_free(entry);
    }
    archive_write_close(writer);
    archive_write_free(writer);
    // `used` is final only after the close above, which flushes the compressor and writes the end
    // of the archive.
    buffer.resize(used);
    return buffer;
}

TEST_F(ArchiveTest, HostileArchivesAreRefusedAndWriteNothingOutside) {
    const fs::path outside = dir / "outside";
    fs::create_directories(outside);
    const fs::path target = dir / "work" / "target";
    const std::string absoluteVictim = (outside / "absolute.txt").string();

    struct Case {
        const char* name;
        std::vector<EntryDraft> entries;
    };
    // Some cases begin with a harmless entry, to show that it is not kept when a later one is
    // refused. In the climbing case "d/up/../outside" looks like "d/outside" as text, but d/up
    // leads to the top, so on disk the next ".." goes above it. The inner symlink stays inside the
    // destination, and yet writing through it is refused.
    const std::vector<Case> cases = {
        {"dot-dot path", {{"ok.txt"}, {"../outside/dotdot.txt"}}},
        {"dot-dot inside path", {{"a/b/../../../outside/dotdot2.txt"}}},
        {"absolute path", {{"ok.txt"}, {absoluteVictim}}},
        {"symlink out, then write through it", {{"escape", AE_IFLNK, "../outside"}, {"escape/through.txt"}}},
        {"symlink to an absolute path", {{"root", AE_IFLNK, "/"}}},
        {"symlink climbing after descending",
         {{"d", AE_IFDIR}, {"d/up", AE_IFLNK, ".."}, {"e", AE_IFLNK, "d/up/../outside"}}},
        {"write through an inner symlink",
         {{"sub", AE_IFDIR}, {"inner", AE_IFLNK, "sub"}, {"inner/through.txt"}}},
        {"hard link out", {{"hl", AE_IFREG, "../outside/victim.txt", true}}},
        // The link climbs exactly to the top from its own depth; a second name for it at the top
        // would point two levels above the destination.
        {"hard link to a link, placed shallower",
         {{"a", AE_IFDIR},
          {"a/b", AE_IFDIR},
          {"a/b/up", AE_IFLNK, "../.."},
          {"h", AE_IFREG, "a/b/up", true}}},
        {"hard link to an entry not extracted before it", {{"h", AE_IFREG, "later", true}, {"later"}}},
        {"device node", {{"null", AE_IFCHR}}},
        {"fifo", {{"pipe", AE_IFIFO}}},
    };
    writeText(outside / "victim.txt", "untouched");

    // The cases share one target and one outside folder, so anything a case leaves behind also
    // fails those after it.
    for (const auto& c : cases) {
        const std::vector<std::uint8_t> bytes = makeArchive(c.entries);
        EXPECT_THROW(EncryptedArchiveHelper::extractArchiveData(bytes, target), ArchiveProcessingError)
            << c.name;
        EXPECT_FALSE(fs::exists(target)) << c.name;
        EXPECT_TRUE(hiddenSiblings(target).empty()) << c.name;

        // Also from a file.
        std::ofstream(dir / "hostile.aar", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        EXPECT_THROW(EncryptedArchiveHelper::extractArchive(dir / "hostile.aar", target),
                     ArchiveProcessingError)
            << c.name;
        EXPECT_FALSE(fs::exists(target)) << c.name;
    }
    std::vector<fs::path> outsideFiles;
    for (const auto& e : fs::recursive_directory_iterator(outside))
        outsideFiles.push_back(e.path());
    // The walk lists folders as well as files, so even an empty folder created outside would make
    // the lists differ.
    EXPECT_EQ(outsideFiles, std::vector<fs::path>{outside / "victim.txt"});
    EXPECT_EQ(readText(outside / "victim.txt"), "untouched");
    // From dir/work/target, "../outside" is dir/work/outside and not the folder checked above, so
    // this place needs its own check.
    EXPECT_FALSE(fs::exists(dir / "work" / "outside"));
}

TEST_F(ArchiveTest, LinksThatStayInsideAreKept) {
    // sub/here leads to sub/up, and that to data.bin at the top: ".." is allowed as long as it
    // stays inside. The hard link names "data.bin" although the entry was stored as "./data.bin",
    // so both spellings must count as the same file.
    const std::vector<std::uint8_t> bytes = makeArchive({
        {"./data.bin"},
        {"sub", AE_IFDIR},
        {"sub/up", AE_IFLNK, "../data.bin"},
        {"sub/here", AE_IFLNK, "./up"},
        {"same", AE_IFREG, "data.bin", true},
    });
    const fs::path target = dir / "target";
    EncryptedArchiveHelper::extractArchiveData(bytes, target);
    EXPECT_EQ(readText(target / "sub" / "up"), "payload");
    EXPECT_EQ(readText(target / "sub" / "here"), "payload");
    EXPECT_EQ(readText(target / "same"), "payload");
}

// Writes a line to `path` (for the user-namespace maps).
bool writeProcFile(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The kernel wants an ID map in a single write, so a short write counts as a failure and is
    // not continued.
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written;
}

// A full disk: a 256 KiB tmpfs mounted in a private mount namespace of a child process. The write
// that fails is only a warning to the archive library, which then leaves a file of the full size
// whose tail is zeros; the extraction must fail instead and leave nothing behind.
TEST_F(ArchiveTest, AFullDiskFailsTheExtraction) {
    std::string big(1 << 20, '\0');
    // Fills the file with varied bytes instead of zeros (byte 1 is 0xEF), so a tail of zeros would
    // not be its true content. At 1 MiB it is four times the size of the file system.
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>((i * 2654435761u) >> 11);
    const std::vector<std::uint8_t> bytes =
        makeArchive({{"small.txt"}, {"big.bin", AE_IFREG, "", false, big}});
    const fs::path mountPoint = dir / "full";
    fs::create_directories(mountPoint);
    const fs::path target = mountPoint / "target";

    // These are the child's exit codes. Its gtest failures would not reach the parent, so the
    // child makes no assertions and reports one of these.
    enum Outcome { refused = 0, extracted = 1, otherError = 2, leftovers = 3, noNamespace = 4 };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Read before unshare: inside a new user namespace, the IDs show as the overflow ID until
        // the maps are written.
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        // Root needs just the mount namespace; another user needs a user namespace as well, to be
        // allowed to mount. The order of the writes matters, because without "deny" in setgroups
        // the kernel refuses an unprivileged gid_map. For user 1000 the map is "1000 1000 1": the
        // same ID inside and outside, for one ID.
        const bool isolated =
            uid == 0 ? ::unshare(CLONE_NEWNS) == 0
                     : ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 &&
                           writeProcFile("/proc/self/setgroups", "deny") &&
                           writeProcFile("/proc/self/uid_map", fmt::format("{} {} 1", uid, uid)) &&
                           writeProcFile("/proc/self/gid_map", fmt::format("{} {} 1", gid, gid));
        // Making the whole tree private first keeps the tmpfs from propagating to the parent's
        // mounts.
        if (!isolated || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=256k") != 0)
            ::_exit(noNamespace);
        // Stands if the call below returns without throwing, which is the result this test must
        // not see.
        int outcome = extracted;
        try {
            EncryptedArchiveHelper::extractArchiveData(bytes, target);
        } catch (const ArchiveProcessingError& error) {
            // The error has to name the entry that did not fit. An error about something else,
            // such as small.txt, does not prove the point.
            outcome = std::string(error.what()).find("big.bin") != std::string::npos ? refused : otherError;
        } catch (...) {
            outcome = otherError;
        }
        // Only the child can look: the tmpfs lives in its mount namespace, and the parent sees
        // just the empty mount point.
        if (outcome == refused && (fs::exists(target) || !hiddenSiblings(target).empty()))
            outcome = leftovers;
        ::_exit(outcome);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit code to read, so this comes before WEXITSTATUS.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == noNamespace)
        GTEST_SKIP() << "no private mount namespace for a small file system here";
    EXPECT_EQ(WEXITSTATUS(status), refused) << "1: extracted as if complete, 2: another error, 3: leftovers";
}

TEST_F(ArchiveTest, SealedHostileArchiveIsRefusedByTheModelHelper) {
    fs::create_directories(dir / "tmp");
    const SymmetricKey key = makeKey(3);
    // From .swap/Model the second entry would land in dir/tmp, and from .swap itself in dir, so
    // both places are checked at the end.
    const std::vector<std::uint8_t> bytes = makeArchive({{"model.mil"}, {"../../escaped.txt"}});
    // Sealed with the key the helper is given, so authentication passes and the refusal has to
    // come from the check of the entries.
    const std::vector<std::uint8_t> sealed = ChaChaPoly::seal(bytes, key);
    std::ofstream(dir / "hostile.sealed", std::ios::binary)
        .write(reinterpret_cast<const char*>(sealed.data()), static_cast<std::streamsize>(sealed.size()));

    const MLModelArchiveHelper models(DispatchQueue("test.MLModelArchiveHelper"), dir / "tmp");
    EXPECT_THROW(models.getModelUrl(dir / "hostile.sealed", "Model", key), ArchiveProcessingError);
    EXPECT_FALSE(fs::exists(dir / "tmp" / ".swap" / "Model"));
    EXPECT_FALSE(fs::exists(dir / "escaped.txt"));
    EXPECT_FALSE(fs::exists(dir / "tmp" / "escaped.txt"));
}

} // namespace
} // namespace quor
