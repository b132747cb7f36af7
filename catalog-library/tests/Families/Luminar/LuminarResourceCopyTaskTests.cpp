// The files edit states name, copied into History/resources: only for a written history, once per
// name, and only when the source is a regular image file of reasonable size.

#include "catalog-library/tests/Families/Luminar/LuminarTaskFixture.h"

#include "catalog-library/Catalogs/Families/Luminar/Tasks/LuminarResourceCopyTask.h"
#include "core/Imaging/CGImage.h"

#include <sys/stat.h>

#include <fstream>

namespace quor::testing {
namespace {

namespace fs = std::filesystem;

// A context of a type the copy task does not work with; the last test passes it to run() and
// expects an error instead of a copy.
struct OtherContext : CoordinatorTaskContext {
    std::string description() const override { return "other"; }
};

class LuminarResourceTest : public LuminarTaskTest {
protected:
    fs::path resources() const { return *creator->pathURL() / "History" / "resources"; }
    // Writes a real 4 by 4 PNG into the test folder's src and returns its path, so a source that
    // is expected to be copied can be read as an image.
    fs::path image(const std::string& name) {
        const auto path = folder.path() / "src" / name;
        fs::create_directories(path.parent_path());
        EXPECT_TRUE(CGImage::blank(4, 4)->writePNG(path, false));
        return path;
    }
    // Runs one task for the resource, marking it as written first unless told not to. source()
    // makes its coordinator once and keeps it, so marks and copied files from earlier calls stay
    // in force for later calls in the same test.
    TaskResultPtr copy(const std::string& name, const fs::path& from, bool written = true) {
        const LuminarResourceToCopy resource{name, from.string()};
        if (written)
            luminar_resources::markWritten(source(), resource);
        LuminarResourceCopyTask t(resource, resourcesFolder());
        return t.run(*context, source());
    }
};

TEST_F(LuminarResourceTest, onlyARegularImageFileIsCopied) {
    const fs::path src = folder.path() / "src";
    const auto png = image("sky.png");
    const auto fifo = src / "pipe.png";
    // Opening a pipe for reading normally waits for a writer, and there is none here: a task that
    // opened its source before looking at its type could hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink(fifo, src / "link.png");
    const auto text = src / "notes.png";
    std::ofstream(text) << "not an image";
    // Sparse: larger than allowed without taking the space.
    const auto large = src / "large.png";
    std::ofstream(large).close();
    fs::resize_file(large, luminar_resources::kMaxResourceBytes + 1);
    // Links are judged by what they lead to: the one to the pipe is refused, the one to the PNG is
    // copied.
    fs::create_symlink(png, src / "good-link.png");
    struct Case {
        std::string name;
        fs::path from;
        bool copied;
    };
    const std::vector<Case> cases{
        {"R1", png, true},   {"R2", fifo, false},  {"R3", src / "link.png", false},
        {"R4", text, false}, {"R5", large, false}, {"R6", src / "good-link.png", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from.filename().string());
        const auto result = copy(c.name, c.from);
        EXPECT_EQ(result->success(), c.copied) << result->failureReason().value_or("");
        // symlink_status does not follow links, so even a dangling link left under the name would
        // count as present.
        EXPECT_EQ(fs::exists(fs::symlink_status(resources() / c.name)), c.copied);
        if (!c.copied) {
            EXPECT_EQ(result->failureObject(), c.from.string());
            // rfind from position 0 matches only at the start; the words after the name are left
            // open.
            EXPECT_EQ(result->failureReason()->rfind(
                          "FileSystem error [Refused to copy the resource '" + c.name, 0),
                      0u);
        }
    }
    EXPECT_EQ(fs::file_size(resources() / "R1"), fs::file_size(png));
    // The source was a link, but the copy must be a file of its own that does not depend on the
    // source staying in place.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(resources() / "R6")));
}

TEST_F(LuminarResourceTest, aNameIsCopiedOnceAndOnlyForAWrittenHistory) {
    const auto png = image("sky.png");
    // No written history names it: nothing to copy, nothing to report.
    EXPECT_TRUE(copy("R", png, false)->success());
    EXPECT_FALSE(fs::exists(resources() / "R"));

    ASSERT_TRUE(copy("R", png)->success());
    fs::remove(png);
    // Found there already: not copied again, even without its source.
    EXPECT_TRUE(copy("R", png)->success());
    EXPECT_TRUE(fs::exists(resources() / "R"));
}

TEST_F(LuminarResourceTest, aMissingSourceOrABadNameFailsTheResource) {
    try {
        // A source that is not there makes run() throw, unlike the refused sources above, which
        // come back as a failed result.
        copy("Gone", folder.path() / "nowhere.png");
        ADD_FAILURE() << "no error";
    } catch (const CatalogCreatorError& error) {
        EXPECT_EQ(error.name(), "LuminarResourceCopyTask");
        EXPECT_EQ(error.reason(), "FileSystem error [Failed to write the resource 'Gone']");
    }
    const auto png = image("sky.png");
    // From History/resources this name would lead to History/escape.png, which is where the check
    // below looks.
    const auto outside = copy("../escape.png", png);
    EXPECT_FALSE(outside->success());
    EXPECT_FALSE(fs::exists(resources().parent_path() / "escape.png"));

    OtherContext other;
    const LuminarResourceToCopy resource{"R", png.string()};
    // Marked as written, so that the task has something to copy and the context is what stops it.
    luminar_resources::markWritten(source(), resource);
    try {
        LuminarResourceCopyTask(resource, resourcesFolder()).run(other, source());
        ADD_FAILURE() << "ran with another writer's context";
    } catch (const CatalogCreatorError& error) {
        EXPECT_EQ(error.reason(), "Internal error [wrong Context]");
    }
    EXPECT_FALSE(fs::exists(resources() / "R"));
}

} // namespace
} // namespace quor::testing
