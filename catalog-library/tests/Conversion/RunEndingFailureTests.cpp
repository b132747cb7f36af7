// Which failures end a run: those every later write into the destination would meet as well. A file
// missing or unreadable on the source's side belongs to that file; the same errno on the
// destination's side means the destination went away.

#include "catalog-library/Catalogs/Conversion/Destination/FileCopying.h"
#include "catalog-library/Catalogs/Conversion/RunEndingFailure.h"
#include "database/DatabaseError.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace quor {
namespace {

FileTaskError fileError(int error, bool onDestination) {
    return FileTaskError("FileSystem error [Failed to copy a file]", "a.jpg", std::strerror(error),
                         std::string("copy of a.jpg: ") + std::strerror(error), error, onDestination);
}

TEST(RunEndingFailure, OnlyFailuresThatRepeatForEveryWriteEndTheRun) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        bool endsTheRun;
        // The failure's text, where it is not the error's own words.
        const char* text = nullptr;
    };
    const Case cases[] = {
        {"no space, on either side", std::make_exception_ptr(fileError(ENOSPC, false)), true},
        {"quota", std::make_exception_ptr(fileError(EDQUOT, true)), true},
        {"read-only file system", std::make_exception_ptr(fileError(EROFS, true)), true},
        {"source file deleted", std::make_exception_ptr(fileError(ENOENT, false)), false},
        {"source unreadable", std::make_exception_ptr(fileError(EIO, false)), false},
        {"destination gone", std::make_exception_ptr(fileError(ENOENT, true)), true},
        {"destination disk failing", std::make_exception_ptr(fileError(EIO, true)), true},
        {"name taken", std::make_exception_ptr(fileError(EEXIST, true)), false},
        {"no errno", std::make_exception_ptr(fileError(0, true)), false},
        // A database's full disk in the run's words, never SQLite's (with the statement that met it).
        {"database full",
         std::make_exception_ptr(
             DatabaseError(SQLITE_FULL, "database or disk is full", "COMMIT TRANSACTION")),
         true, "The catalog cannot be written: the disk is full (No space left on device)"},
        {"a checkpoint on a full disk",
         std::make_exception_ptr(DatabaseError(SQLITE_IOERR_WRITE, "disk I/O error", "PRAGMA wal_checkpoint",
                                               ENOSPC, "/Volumes/Stick/X/X.lrcat")),
         true, "/Volumes/Stick/X/X.lrcat cannot be written: the disk is full (No space left on device)"},

        {"database busy", std::make_exception_ptr(DatabaseError(SQLITE_BUSY, "database is locked")), false},
        {"file system error",
         std::make_exception_ptr(std::filesystem::filesystem_error(
             "cannot create directory", std::make_error_code(std::errc::read_only_file_system))),
         true},
        {"anything else", std::make_exception_ptr(std::runtime_error("the reader went away")), false},
        {"already ending", std::make_exception_ptr(RunEndingFailure("stopped")), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto text = run_ending::failureText(c.error);
        EXPECT_EQ(text.has_value(), c.endsTheRun);
        if (text) {
            EXPECT_EQ(*text, c.text ? std::string(c.text) : describe(c.error)) << "the failure's own words";
            if (c.text) {
                EXPECT_TRUE(run_ending::failureOf(c.error)->diskFull());
            }
        }
    }
    // A failing disk ends the run in its own words, and is no full disk.
    const auto failing = run_ending::failureOf(
        std::make_exception_ptr(DatabaseError(SQLITE_IOERR_WRITE, "disk I/O error", "", EIO, "/X/X.lrcat")));
    ASSERT_TRUE(failing);
    EXPECT_FALSE(failing->diskFull());
    EXPECT_EQ(std::string(failing->what()), "SQLite error 10: disk I/O error");
}

} // namespace
} // namespace quor
