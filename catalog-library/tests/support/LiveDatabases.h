#pragma once

// SQLite sources as photo applications leave them, and a way to tell that a source stayed exactly as
// it was, for the tests of the readers' opening of catalog files.

#include "database/Database.h"

#include <sqlite3.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <system_error>
#include <utility>

#include <sys/stat.h>

namespace quor::testing {

// A database in WAL mode as a photo application leaves it while it runs, or after a crash, or as a
// copy of a library taken off another machine: table Item with `rows` rows, all of them only in its
// "-wal", with its "-shm" beside it. The main file alone holds no table.
inline void makeLiveWALDatabase(const std::filesystem::path& path, int rows = 3) {
    Database db(path);
    db.execute("PRAGMA journal_mode = WAL");
    db.execute("PRAGMA wal_autocheckpoint = 0");
    db.execute("CREATE TABLE Item (id INTEGER PRIMARY KEY, name TEXT)");
    for (int i = 1; i <= rows; ++i)
        db.execute("INSERT INTO Item (id, name) VALUES (?, 'item')", {i});
    // Closing would otherwise move the rows into the main file and delete the log.
    sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

// Adds one row to a database made by makeLiveWALDatabase, leaving it as live as before.
inline void addLiveRow(const std::filesystem::path& path, int id) {
    Database db(path);
    db.execute("PRAGMA wal_autocheckpoint = 0");
    db.execute("INSERT INTO Item (id, name) VALUES (?, 'added')", {id});
    sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

// Every entry below `folder` (links not followed) with its modification time in nanoseconds, its
// kind, and its size and a digest of its bytes, or its link target.
inline std::map<std::string, std::string> folderState(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> state;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& path = it->path();
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0)
            throw fs::filesystem_error("lstat", path, std::error_code(errno, std::generic_category()));
        std::string entry =
            std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec) + " ";
        if (S_ISLNK(info.st_mode)) {
            entry += "link " + fs::read_symlink(path).string();
        } else if (S_ISREG(info.st_mode)) {
            std::ifstream file(path, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(file)), {});
            entry += "file of " + std::to_string(info.st_size) + " bytes, digest " +
                     std::to_string(std::hash<std::string>{}(bytes));
        } else {
            entry += "folder";
        }
        state[fs::relative(path, folder).string()] = std::move(entry);
    }
    return state;
}

// Makes an SQLite file unreadable where it lies, and puts it back: damage() overwrites the file's
// header with zeros, so a connection open on it fails with "file is not a database" at its next read,
// and repair() writes the header back byte for byte. A reader's failed reads are tested so.
class DatabaseHeaderDamage {
public:
    explicit DatabaseHeaderDamage(std::filesystem::path path) : _path(std::move(path)) {}

    void damage() {
        std::fstream file(_path, std::ios::in | std::ios::out | std::ios::binary);
        _header.assign(kHeaderBytes, '\0');
        file.read(_header.data(), kHeaderBytes);
        _header.resize(static_cast<std::size_t>(file.gcount()));
        file.clear();
        file.seekp(0);
        const std::string zeros(_header.size(), '\0');
        file.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
    }
    void repair() {
        std::fstream file(_path, std::ios::in | std::ios::out | std::ios::binary);
        file.write(_header.data(), static_cast<std::streamsize>(_header.size()));
    }

private:
    static constexpr std::size_t kHeaderBytes = 100;
    std::filesystem::path _path;
    std::string _header;
};

} // namespace quor::testing
