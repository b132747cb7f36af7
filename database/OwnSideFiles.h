#pragma once

// The files SQLite keeps beside a database it writes (its -journal, -wal and -shm) made and removed as
// the connection's own only, for a database in a folder where someone else may put a file of such a
// name (the folder a photographer chose, which a sync client or a backup also writes into).
//
// SQLite's own file layer takes whatever is at those names for the database's: it plays a journal or
// a log found there back into the database, writes into it, and removes it by its name when it is done
// (a WAL connection's close unlinks -wal and -shm), whatever file the name leads to by then. A
// connection opened through this layer (Configuration::ownSideFiles) instead:
//   - makes each of them new (O_EXCL), holding it open while it is there and the database's
//     connection is open, so that its identity stays the one it made (no other file takes its inode,
//     on any disk) and the layer knows it; the connection's close lets go of what stayed;
//   - opens one only while it is the file it made: anything else at such a name is never opened,
//     read, played back or written (the opening fails: SQLITE_CANTOPEN, SQLITE_IOERR_SHMOPEN);
//   - removes one only while the name still leads to the file it made: someone else's file put at
//     the name since (a file moved over it) is left as it is, as is anything it never made.
// Every other call goes to SQLite's own layer unchanged.

#include <string>

namespace quor::own_side_files {

// The name under which the layer is registered with SQLite (registered on the first call; an opening
// through it fails where it could not be).
const char* vfsName();

// Whether the file at `path` is a side file the layer made there and holds, for a connection that has
// its database open: known by the descriptor held on it, on any disk (one whose numbers do not last
// too).
bool holds(const std::string& path);

} // namespace quor::own_side_files
