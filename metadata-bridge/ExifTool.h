#pragma once

// A client of the exiftool program in its stay-open mode: the program is started once, reads its
// arguments one per line from its standard input, and answers each batch when it sees a numbered
// execute argument. Replies are matched to commands by their numbers.
//
// The child is started only by an absolute path, with fixed arguments, through posix_spawn; every
// pipe is made close-on-exec, so no other child inherits them; waits use poll() with a deadline,
// never a sleep loop. SIGPIPE is ignored once per process, so a write into a dead child fails
// instead of ending the process. Stopping asks exiftool to finish, waits a short grace, then sends
// SIGTERM and SIGKILL and reaps the child: a stuck program never blocks the caller for long.
//
// One argument per line means a line feed inside an argument would start a new argument (an
// option, `-if` among them): file names holding a line feed or carriage return, and names that are
// not absolute (a leading "-" would read as an option), are refused with -5 and nothing is sent.
// Values are sent escaped (`&#10;`, `&#13;`, `&amp;`, `&#00;`) with `-ex`, which undoes the escaping.

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quor {

// One tag of a reply (or one value to write), a node of a singly linked list that owns its rest.
struct TagInfo {
    std::optional<std::string> groups[3];
    std::optional<std::string> name;
    std::optional<std::string> description;
    std::optional<std::string> id;
    // Bytes; may hold zero bytes.
    std::optional<std::string> printValue;
    std::optional<std::string> numericValue;
    int copyNumber = 0;
    std::unique_ptr<TagInfo> next;

    TagInfo() = default;
    TagInfo(const TagInfo&) = delete;
    TagInfo& operator=(const TagInfo&) = delete;
    // Destroys the rest of the list in a loop (a long list never recurses deeply).
    virtual ~TagInfo();
};

// The state of the child process, shared by the client and its two readers.
struct ExifToolChild {
    pid_t pid = -1;
    // Reaps the child without blocking; false once it has exited (or never started).
    bool running();
};

// The reader of one output stream of the child.
class ExifToolPipe {
public:
    ExifToolPipe() = default;
    ExifToolPipe(const ExifToolPipe&) = delete;
    ExifToolPipe& operator=(const ExifToolPipe&) = delete;
    ~ExifToolPipe() { release(); }

    // Takes the descriptor (set non-blocking here).
    void init(int fd, std::shared_ptr<ExifToolChild> child, int blockSize);
    // Discards the previous reply, reads what is available and looks for the next ready marker:
    // its number when a reply is complete, 0 when none is yet, -1 when the child has exited (or
    // closed the stream) with no complete reply held, -2 on a read error.
    int readUntilReady();
    // The text before the marker of the last reply found.
    std::string_view reply() const;
    int fd() const { return _fd; }
    // The child closed the stream: it has ended (or is ending).
    bool endOfStream() const { return _endOfFile; }
    void release();

    // The number of the first ready marker in `bytes` at or after `from`, with the offsets of the
    // marker and of the byte after its line end; nothing when none is complete. A marker is
    // "{ready" + five digits that are not all zero + "}" + LF or CR LF.
    struct Marker {
        int number;
        std::size_t start;
        std::size_t end;
    };
    static std::optional<Marker> findMarker(std::string_view bytes, std::size_t from);

private:
    int childCheck();

    int _fd = -1;
    std::string _buffer;
    std::size_t _length = 0;
    std::size_t _replyEnd = 0;
    std::size_t _searchFrom = 0;
    std::size_t _replyLength = 0;
    bool _hasReply = false;
    bool _endOfFile = false;
    int _blockSize = 4096;
    std::shared_ptr<ExifToolChild> _child;
};

class ExifTool {
public:
    // Starts `programPath` (which must be an absolute path of an executable) with the arguments
    // -config "" -stay_open true -@ -. When it cannot be started, every command gives -1.
    explicit ExifTool(const std::string& programPath);
    ExifTool(const ExifTool&) = delete;
    ExifTool& operator=(const ExifTool&) = delete;
    // Stops the child (stop() with a grace of one second).
    virtual ~ExifTool();

    // Queues one command (argument lines separated by line feeds), framed and numbered, and writes
    // as much as the pipe takes. Without text it only pushes what is queued: 0 when nothing is left,
    // else the last command's number. -1 when the child is not running, -2 when writing failed.
    int command(const std::optional<std::string_view>& text);
    // Waits up to `timeout` seconds for the next reply: its number; 0 on time-out; -1/-2 from the
    // readers; -4 when the standard-error part did not follow within a second.
    int complete(double timeout);
    // The information command for `file` with further argument lines; -5 for a refused name.
    int extractInfo(std::string_view file, const std::optional<std::string_view>& options);
    // Waits for the reply of command `number` (any when 0; the reply at hand when negative) and
    // parses it; null on time-out, failure or an empty reply.
    std::unique_ptr<TagInfo> parseTagInfo(int number, double timeout);
    std::unique_ptr<TagInfo> imageInfo(std::string_view file, const std::optional<std::string_view>& options,
                                       double timeout);
    // Appends a value to write (nothing: delete the tag); the number of values queued. Without a
    // tag the queue is emptied and 0 returned.
    int setNewValue(const std::optional<std::string_view>& tag, const std::optional<std::string_view>& value);
    // Sends the write command for every queued value; -5 for a refused name. `extraOptions` are
    // our own argument lines (such as "-overwrite_original").
    int writeInfo(std::string_view file, const std::optional<std::string_view>& extraOptions = std::nullopt);
    bool childRunning();
    // The number written before " text" at a line end in the last reply (stderr first), or -1.
    int summaryNumber(std::string_view text) const;

    std::string_view stdoutReply() const { return _stdoutReader.reply(); }
    std::string_view stderrReply() const { return _stderrReader.reply(); }
    int lastResult() const { return _lastResult; }
    int commandNumber() const { return _commandNumber; }
    pid_t childPid() const { return _child->pid; }

    // Asks exiftool to finish, closes its input, waits up to `graceSeconds`, then SIGTERM, then
    // SIGKILL, and reaps it. Idempotent.
    void stop(double graceSeconds);

    // Whether `file` may be sent: absolute, no line feed, no carriage return, no zero byte.
    static bool acceptableFileName(std::string_view file);
    // The text of the information command (without framing).
    static std::string infoCommandText(std::string_view file, const std::optional<std::string_view>& options);
    // The text of the write command for the list (without framing).
    static std::string writeCommandText(std::string_view file, const TagInfo* values,
                                        const std::optional<std::string_view>& extraOptions);
    // Parses a reply in exiftool's PHP array form; null when no line starts a tag.
    static std::unique_ptr<TagInfo> parseReply(std::string_view reply);
    // The framing of command `number`: "\n-echo4\n{ready%.5d}\n-execute%.5d\n".
    static std::string framing(int number);

private:
    int pushQueue();

    ExifToolPipe _stdoutReader;
    ExifToolPipe _stderrReader;
    int _toChild = -1;
    std::shared_ptr<ExifToolChild> _child = std::make_shared<ExifToolChild>();
    std::unique_ptr<TagInfo> _pendingWrites;
    std::string _commandQueue;
    int _lastResult = 0;
    int _commandNumber = 0;
    bool _stopped = false;
};

} // namespace quor
