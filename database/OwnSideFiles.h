#pragma once

// The files SQLite keeps beside a database it writes (its -journal, -wal and -shm) made and removed as
// the connection's own only, for a database in a folder where someone else may put a file of such a
// name (the folder a photographer chose, which a sync client or a backup also writes into).
//
// SQLite's own file layer takes whatever is at those names for the database's: it plays a journal or
// a log found there back into the database, writes into it, and removes it by its name when it is done
// (a WAL connection's close unlinks -wal and -shm), whatever file the name leads to by then; and it
// opens each of them again by its name whenever it needs it, so that a file moved to the name between
// two openings is the one it writes. A connection opened through this layer (Configuration::ownSideFiles)
// instead:
//   - makes each of them new (O_EXCL) and holds the descriptor it made while the file is there and a
//     connection of this process has its database open: no other file takes its inode, on any disk, and
//     the layer knows it;
//   - hands SQLite that very file, through that descriptor, for every reading and writing: the journal
//     and the log are read and written, and the shared memory mapped and locked, on the descriptor the
//     layer made, never on a second opening of the name. Anything else at such a name is never opened,
//     read, played back or written (the opening fails: SQLITE_CANTOPEN, SQLITE_IOERR_SHMOPEN);
//   - keeps a database's side files for as long as any connection of this process has it open (two
//     connections share one -wal and one -shm), and removes one only while the name still leads to the
//     file it made: someone else's file put at the name since (a file moved over it) is left as it is,
//     as is anything it never made. The last connection's close removes what stayed empty; a side file
//     that stayed holding something (a close that could not checkpoint, a connection that failed) stays
//     held, known as the layer's, until it is removed (removeOwn()) or let go of (letGo()).
// Every other call goes to SQLite's own layer unchanged. The shared memory is the file SQLite's own
// layer would map (the same locks at the same bytes), so another program's SQLite that opens the
// database meanwhile still shares it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quor::own_side_files {

// The name under which the layer is registered with SQLite (registered on the first call; an opening
// through it fails where it could not be).
const char* vfsName();

// Whether the file at `path` is a side file the layer made there and holds, for a connection that has
// its database open: known by the descriptor held on it, on any disk (one whose numbers do not last
// too).
bool holds(const std::string& path);

// Removes the side file at `path` when it is one the layer made and holds while no connection of this
// process has its database open (one that stayed after the last connection closed, holding what its
// connections left in it), closing the layer's descriptor first; false, leaving it, when it is not.
bool removeOwn(const std::string& path);
// Lets go of the side files of `database` that the layer still holds once its last connection closed
// (they stay where they are, no longer known); nothing while a connection has it open. What stayed is
// held until then: a side file that holds something is known as the layer's on every disk.
void letGo(const std::string& database);

// What a database held as a connection of this process through the layer last left it: the main
// file's size and header, and its -wal as written (SQLite chains the checksums of a log's frames, so
// that its header's salts and its last commit frame's checksums stand for every frame before it).
struct LeftLog {
    // Of its header; all 0 while it has none.
    std::uint32_t magic = 0;
    std::uint32_t pageSize = 0;
    std::uint32_t salt1 = 0;
    std::uint32_t salt2 = 0;
    // Where its last commit frame of these salts begins; 0 when none was written yet.
    std::uint64_t commitOffset = 0;
    // That frame's cumulative checksums, else the header's own.
    std::uint32_t checksum1 = 0;
    std::uint32_t checksum2 = 0;

    bool operator==(const LeftLog&) const = default;
};

struct LeftDatabase {
    std::uint64_t size = 0;
    // Its first 100 bytes (fewer when it is shorter): the header, with its change counter and page count.
    std::string header;
    // The -wal the layer made beside it, while it is there.
    std::optional<LeftLog> log;

    bool operator==(const LeftDatabase&) const = default;
};

// Called with what the database holds each time a connection of this process through the layer leaves
// it: at the end of each transaction that wrote (its write lock let go of, in a log or a rollback
// journal), of each checkpoint, at each new log's header, and at its last connection's close; on the
// thread of the connection, never under a lock of the layer's.
using LeftHook = std::function<void(const LeftDatabase& left)>;

// Calls `hook` for the database file at `path` (the file it leads to now, however SQLite names it),
// replacing any set before; an empty hook removes it, returning once no call of it is under way. What
// the database holds now, when it can be read.
std::optional<LeftDatabase> watch(const std::string& path, LeftHook hook);

// Whether the -wal open as `logFd` is the log `left` says, as it was left: the same header and last
// commit frame, and no frame committed after it (frames of a transaction that never committed may
// follow: a kill leaves them, and SQLite passes over them).
bool logIsAsLeft(int logFd, const LeftLog& left);

// The moments of a connection through the layer that a test may stop at: just before it opens its
// database, and just before it lets go of it (a writer's closing checkpoint, the close itself).
enum class ConnectionEvent { opening, closing };

// Called, while set, with each such moment and the database's path (as the caller named it), on the
// thread of the connection; empty in a real run. What it throws is not thrown on (a close cannot fail).
void setConnectionHook(std::function<void(ConnectionEvent event, const std::string& database)> hook);
// The moment `event` of a connection to `database`: the hook's, when one is set.
void connectionEvent(ConnectionEvent event, const std::string& database) noexcept;

} // namespace quor::own_side_files
