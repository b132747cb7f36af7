/*
 * Drives one long-lived exiftool process over three pipes and turns its replies into linked lists
 * of tags. A request becomes argument lines with a number appended, goes through a queue to the
 * child's input, and comes back as text ending in a marker with that number. A caller sends first,
 * then waits with complete() or parseTagInfo(), and reads a reply before the next wait discards
 * it. The client and both pipe readers share one child record, so an exit noticed by one is seen
 * by the others. Stopping asks first, then signals.
 */
#include "metadata-bridge/ExifTool.h"

#include "core/Base/HexDigit.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

extern char** environ;

namespace quor {

namespace {

using Clock = std::chrono::steady_clock;

// Turns a limit in seconds into a point on the steady clock, which changes of the wall clock do
// not move.
Clock::time_point deadlineAfter(double seconds) {
    // A limit beyond a year is as good as none (and would overflow the clock).
    constexpr double longest = 365.0 * 24 * 3600;
    // Written as a negation so that NaN, for which every comparison is false, becomes 0 as
    // negative limits do.
    if (!(seconds >= 0))
        seconds = 0;
    if (seconds > longest)
        seconds = longest;
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// Milliseconds left until the deadline, for poll(); 0 once it has passed.
int millisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // The cast drops fractions, so less than one whole millisecond left already counts as passed.
    if (left <= 0)
        return 0;
    // One is added because the cast rounds down: with 5.7 ms left, poll() waits 6 ms and does not
    // wake early to spin. The cap keeps the count within an int; callers loop and compute the rest
    // anew.
    return left > 60'000 ? 60'000 : static_cast<int>(left) + 1;
}

// Changes the signal's handling for the whole process. A write to a pipe whose child has gone then
// fails with EPIPE, which pushQueue() reports as -2, instead of ending the program.
void ignoreSIGPIPEOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_handler = SIG_IGN;
        sigemptyset(&action.sa_mask);
        sigaction(SIGPIPE, &action, nullptr);
    });
}

// The exiftool processes still running. exiftool in stay-open mode does not end when its input
// closes (it waits for more), so whatever is left when the process exits is stopped then.
struct LiveChildren {
    std::mutex mutex;
    std::set<pid_t> pids;
};

LiveChildren& liveChildren() {
    static auto* children = new LiveChildren; // used from an exit handler: never destroyed
    return *children;
}

void stopLiveChildren() {
    auto& children = liveChildren();
    std::set<pid_t> pids;
    {
        // The set is taken out under the lock and worked on outside it, so the waits below do not
        // hold the mutex.
        std::lock_guard lock(children.mutex);
        pids.swap(children.pids);
    }
    // Every child is signalled before the first wait, so that they shut down side by side and not
    // one after the other.
    for (const pid_t pid : pids)
        ::kill(pid, SIGTERM);
    for (const pid_t pid : pids) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

// Registers the exit handler with the first child only; a process that never starts exiftool gets
// no handler.
void rememberChild(pid_t pid) {
    static std::once_flag once;
    std::call_once(once, [] { std::atexit(stopLiveChildren); });
    auto& children = liveChildren();
    std::lock_guard lock(children.mutex);
    children.pids.insert(pid);
}

// Called wherever a child has been reaped: its pid may then be given to another process, which the
// exit handler must not signal.
void forgetChild(pid_t pid) {
    auto& children = liveChildren();
    std::lock_guard lock(children.mutex);
    children.pids.erase(pid);
}

void setNonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// Sets the descriptor to -1 after closing, so a second call does nothing and cannot close a number
// that has since been reused.
void closeIfOpen(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Undoes the backslash escapes of a quoted value. Unknown escapes give the character itself (\"
// gives a quote, \$ a dollar sign), and a lone backslash at the end is kept.
std::string unescaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\\' || i + 1 >= text.size()) {
            out.push_back(c);
            continue;
        }
        const char e = text[++i];
        switch (e) {
        case 'n':
            out.push_back('\n');
            break;
        case 'r':
            out.push_back('\r');
            break;
        case 't':
            out.push_back('\t');
            break;
        case 'x': {
            // Both digits must be there: \x41 gives 'A' (4 * 16 + 1 = 65). Otherwise a NUL is
            // stored and the characters after the x are read as ordinary text.
            const int high = i + 1 < text.size() ? hexDigitValue(text[i + 1]) : -1;
            const int low = i + 2 < text.size() ? hexDigitValue(text[i + 2]) : -1;
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
            } else {
                out.push_back('\0');
            }
            break;
        }
        default:
            out.push_back(e);
            break;
        }
    }
    return out;
}

} // namespace

// MARK: - TagInfo

TagInfo::~TagInfo() {
    // Unlinks the list node by node. The default destruction would recurse once per node and could
    // use up the stack on a long list; here each node has lost its successor before it is
    // destroyed.
    while (next) {
        std::unique_ptr<TagInfo> rest = std::move(next->next);
        next = std::move(rest);
    }
}

// MARK: - Child

bool ExifToolChild::running() {
    // Asks without blocking, and reaps the child if it has ended. From then on pid is -1, so
    // nobody signals or waits for a number that may belong to another process.
    if (pid <= 0)
        return false;
    int status = 0;
    const pid_t result = waitpid(pid, &status, WNOHANG);
    if (result == 0)
        return true;
    // An interrupted call says nothing about the child, so it counts as running until the next
    // check. Other errors, such as no such child, count as ended.
    if (result < 0 && errno == EINTR)
        return true;
    forgetChild(pid);
    pid = -1;
    return false;
}

// MARK: - Pipe reader

void ExifToolPipe::init(int fd, std::shared_ptr<ExifToolChild> child, int blockSize) {
    // Takes over the descriptor and closes the one held before. Reading must not block, since
    // readUntilReady() relies on EAGAIN to learn that the pipe is empty for now.
    release();
    _fd = fd;
    _child = std::move(child);
    _blockSize = blockSize > 0 ? blockSize : 4096;
    if (_fd >= 0)
        setNonBlocking(_fd);
}

void ExifToolPipe::release() {
    closeIfOpen(_fd);
    _buffer.clear();
    _buffer.shrink_to_fit();
    _length = _replyEnd = _searchFrom = _replyLength = 0;
    _hasReply = false;
    _endOfFile = false;
}

// The view points into the read buffer and leaves out the marker. It holds until the next
// readUntilReady(), init() or release().
std::string_view ExifToolPipe::reply() const {
    if (!_hasReply)
        return {};
    return std::string_view(_buffer.data(), _replyLength);
}

// Finds the line that ends a reply: "{ready", five digits, "}", then LF or CRLF. In "{ready00007}"
// with LF the digits are bytes 6 to 10, the brace is 11 and the line end 12, so the marker takes
// 13 bytes, or 14 with CRLF.
std::optional<ExifToolPipe::Marker> ExifToolPipe::findMarker(std::string_view bytes, std::size_t from) {
    static constexpr std::string_view ready = "{ready";
    std::size_t at = bytes.find(ready, from);
    while (at != std::string_view::npos) {
        if (at + 13 > bytes.size())
            return std::nullopt; // incomplete: a later read completes it
        bool digits = true;
        int number = 0;
        for (std::size_t i = at + 6; i < at + 11; ++i) {
            if (!isDigit(bytes[i])) {
                digits = false;
                break;
            }
            number = number * 10 + (bytes[i] - '0');
        }
        // Number 0 is refused, as command() never hands it out. Text that only resembles a marker
        // is passed over and the search goes on one byte later.
        if (digits && number != 0 && bytes[at + 11] == '}') {
            if (bytes[at + 12] == '\n')
                return Marker{number, at, at + 13};
            if (bytes[at + 12] == '\r') {
                if (at + 14 > bytes.size())
                    return std::nullopt;
                if (bytes[at + 13] == '\n')
                    return Marker{number, at, at + 14};
            }
        }
        at = bytes.find(ready, at + 1);
    }
    return std::nullopt;
}

int ExifToolPipe::childCheck() {
    if (!_child || !_child->running())
        return -1;
    return 0;
}

// Reads what is there without waiting. Gives the marker's number once a reply is complete, 0 when
// more must come, -1 when the stream or the child has ended, and -2 for a read error.
int ExifToolPipe::readUntilReady() {
    if (_hasReply) {
        // Drops the reply handed out last time. Bytes after its marker already belong to the next
        // reply and move to the front, where the search starts afresh.
        _buffer.erase(0, _replyEnd);
        _length -= _replyEnd;
        _replyEnd = 0;
        _searchFrom = 0;
        _replyLength = 0;
        _hasReply = false;
    }
    if (_fd < 0)
        return -1;
    bool exitSeen = false;
    for (;;) {
        // Leaves at least 1024 bytes of room, so a read that returns 0 means the end of the stream
        // and not a full buffer. With a block size of 65536 the first round makes 66560 bytes.
        if (_buffer.size() < _length + 1024 + 1)
            _buffer.resize(_buffer.size() + _length + static_cast<std::size_t>(_blockSize) + 1024);
        const std::size_t room = _buffer.size() - _length - 1;
        ssize_t n = 0;
        if (!_endOfFile) {
            n = ::read(_fd, _buffer.data() + _length, room);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                if (errno != EAGAIN && errno != EWOULDBLOCK)
                    return -2;
                n = 0;
            } else if (n == 0) {
                _endOfFile = true;
            }
        }
        _length += static_cast<std::size_t>(n);
        // Looked for before the end of the stream and the child's exit are considered, so a reply
        // finished just before the child ended is still delivered.
        if (const auto marker = findMarker(std::string_view(_buffer.data(), _length), _searchFrom)) {
            _hasReply = true;
            _replyLength = marker->start;
            _replyEnd = marker->end;
            return marker->number;
        }
        // A marker is at most 14 bytes: one cut by the end of this read is found from here.
        _searchFrom = _length > 14 ? _length - 14 : 0;
        // A read that filled the room may have left more in the pipe, so it reads again before
        // deciding that nothing is left.
        if (static_cast<std::size_t>(n) == room)
            continue;
        if (_endOfFile)
            return -1;
        if (childCheck() < 0) {
            // The child is gone: read once more what it left, up to the end of the stream.
            if (exitSeen)
                return -1;
            exitSeen = true;
            continue;
        }
        return 0;
    }
}

// MARK: - Client

ExifTool::ExifTool(const std::string& programPath) {
    // Needs an absolute path to an executable file. On this and every later early return no child
    // is registered and none of the pipes stays open.
    if (programPath.empty() || programPath.front() != '/' || ::access(programPath.c_str(), X_OK) != 0)
        return;
    ignoreSIGPIPEOnce();

    int input[2] = {-1, -1};
    int output[2] = {-1, -1};
    int error[2] = {-1, -1};
    // Close-on-exec is set as the pipes are made, so a process started by another thread at the
    // same moment does not inherit them and hold a stream open.
    if (pipe2(input, O_CLOEXEC) != 0)
        return;
    if (pipe2(output, O_CLOEXEC) != 0) {
        closeIfOpen(input[0]);
        closeIfOpen(input[1]);
        return;
    }
    if (pipe2(error, O_CLOEXEC) != 0) {
        for (int* fd : {&input[0], &input[1], &output[0], &output[1]})
            closeIfOpen(*fd);
        return;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on the copies; every other descriptor of ours closes at exec.
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_adddup2(&actions, error[1], 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    // An ignored signal stays ignored across exec, so SIGPIPE is set back to its default for the
    // child. The empty mask likewise keeps signals blocked in this thread from being blocked
    // there, SIGTERM among them.
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    // With -stay_open and "-@ -" exiftool reads its arguments from standard input, one per line,
    // and runs them at each -execute. The vector must not change once argv points into its
    // strings.
    std::vector<std::string> arguments = {programPath, "-config", "", "-stay_open", "true", "-@", "-"};
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, programPath.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The child's ends are closed here too. While this process held a write end of the output, its
    // reader would never see the end of the stream.
    closeIfOpen(input[0]);
    closeIfOpen(output[1]);
    closeIfOpen(error[1]);
    if (spawned != 0) {
        closeIfOpen(input[1]);
        closeIfOpen(output[0]);
        closeIfOpen(error[0]);
        return;
    }
    _child->pid = pid;
    rememberChild(pid);
    _stdoutReader.init(output[0], _child, 65536);
    _stderrReader.init(error[0], _child, 4096);
    _toChild = input[1];
    // A child that is slow to read must not block the caller: what does not fit into the pipe
    // stays in the queue.
    setNonBlocking(_toChild);
}

ExifTool::~ExifTool() {
    stop(1.0);
}

// Closes a request so that both streams end with the same marker. For 7, -execute00007 makes
// exiftool print {ready00007} on standard output, and -echo4 prints the same text on standard
// error after processing. The leading line break ends a last argument that has none.
std::string ExifTool::framing(int number) {
    return fmt::format("\n-echo4\n{{ready{:05d}}}\n-execute{:05d}\n", number, number);
}

// The name becomes one line of the argument stream: a line break would split it into further
// arguments, and the leading slash keeps it from being read as an option. The explicit length is
// needed for the NUL in the set.
bool ExifTool::acceptableFileName(std::string_view file) {
    return !file.empty() && file.front() == '/' &&
           file.find_first_of(std::string_view("\n\r\0", 3)) == std::string_view::npos;
}

// Writes as much as the pipe takes and removes just that part from the queue. A result of 0
// therefore also covers a full pipe; callers look at the queue to see whether all went out.
int ExifTool::pushQueue() {
    while (!_commandQueue.empty()) {
        const ssize_t written = ::write(_toChild, _commandQueue.data(), _commandQueue.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return 0;
            return -2;
        }
        _commandQueue.erase(0, static_cast<std::size_t>(written));
    }
    return 0;
}

// Queues a request and returns its number, -1 without a usable child, or -2 for a failed write.
// Without text it only pushes the queue on, and returns 0 when that is empty or else the latest
// number.
int ExifTool::command(const std::optional<std::string_view>& text) {
    if (_child->pid == -1 || _toChild < 0 || _stdoutReader.endOfStream() || !_child->running())
        return -1;
    if (pushQueue() < 0)
        return -2;
    if (!text)
        return _commandQueue.empty() ? 0 : _commandNumber;
    // Numbers run from 1 to 99999 and start again at 1, because a marker has exactly five digits
    // and 0 is no valid number.
    const int number = _commandNumber > 99998 ? 1 : _commandNumber + 1;
    const bool wasEmpty = _commandQueue.empty();
    _commandQueue.append(text->data(), text->size());
    _commandQueue += framing(number);
    if (wasEmpty && pushQueue() < 0) {
        // The request was not sent whole, so its rest is dropped and its number is not used up.
        _commandQueue.clear();
        return -2;
    }
    _commandNumber = number;
    return number;
}

// Waits for the next reply, whatever its number, and returns that number, 0 after the time limit,
// or a negative status. One read is tried before the clock is looked at, so a limit of 0 picks up
// a reply that is already there.
int ExifTool::complete(double timeout) {
    if (!_commandQueue.empty())
        command(std::nullopt);
    const auto deadline = deadlineAfter(timeout);
    int result = _stdoutReader.readUntilReady();
    while (result == 0) {
        const int left = millisecondsLeft(deadline);
        if (left == 0) {
            _lastResult = 0;
            return 0;
        }
        pollfd fds[2] = {{_stdoutReader.fd(), POLLIN, 0}, {_toChild, POLLOUT, 0}};
        // The input pipe is watched only while something is queued. An idle pipe is nearly always
        // writable, and poll() would return at once every time.
        const nfds_t count = _commandQueue.empty() || _toChild < 0 ? 1 : 2;
        ::poll(fds, count, left);
        if (count == 2 && (fds[1].revents & POLLOUT) != 0)
            command(std::nullopt);
        result = _stdoutReader.readUntilReady();
    }
    if (result > 0) {
        const int number = result;
        // Standard error ends with its own marker, which may arrive later than the one on standard
        // output. Reading on to the same number keeps the two replies a pair; after a second
        // without it the result is -4.
        const auto errorDeadline = deadlineAfter(1.0);
        for (;;) {
            const int errorResult = _stderrReader.readUntilReady();
            if (errorResult == number)
                break;
            if (errorResult < 0) {
                result = errorResult;
                break;
            }
            if (errorResult > 0)
                continue; // a stale marker
            const int left = millisecondsLeft(errorDeadline);
            if (left == 0) {
                result = -4;
                break;
            }
            pollfd fd{_stderrReader.fd(), POLLIN, 0};
            ::poll(&fd, 1, left);
        }
    }
    _lastResult = result;
    return result;
}

// parseReply() depends on these options. -php with -l gives one block per tag with its description
// and values on lines of their own, -D adds the tag IDs, and -sep joins lists into one string. The
// colon that begins the group families keeps repeated group names, so a name's position tells its
// family.
std::string ExifTool::infoCommandText(std::string_view file, const std::optional<std::string_view>& options) {
    std::string text = "-charset\nfilename=utf8\n";
    text.append(file);
    text += "\n-php\n-l\n-G:0:1:2:4\n-D\n-sep\n, \n";
    if (options) {
        text.append(*options);
        text += "\n";
    }
    return text;
}

int ExifTool::extractInfo(std::string_view file, const std::optional<std::string_view>& options) {
    if (!acceptableFileName(file))
        return -5;
    return command(infoCommandText(file, options));
}

// A positive number waits for that reply and passes over others; 0 takes whichever comes next; a
// negative one parses the reply already held, without waiting. The list owns copies of its texts,
// so it outlives the reply.
std::unique_ptr<TagInfo> ExifTool::parseTagInfo(int number, double timeout) {
    if (number >= 0) {
        const auto deadline = deadlineAfter(timeout);
        for (;;) {
            const double left = std::chrono::duration<double>(deadline - Clock::now()).count();
            const int result = complete(left > 0 ? left : 0);
            if (result < 1)
                return nullptr;
            // Replies of earlier requests that ran out of time still arrive. If 4 was given up and
            // 5 is wanted, complete() returns 4 first and the loop goes on, within the same
            // deadline.
            if (number == 0 || result == number)
                break;
        }
    } else if (_lastResult < 1) {
        return nullptr;
    }
    const auto reply = _stdoutReader.reply();
    if (reply.empty())
        return nullptr;
    return parseReply(reply);
}

std::unique_ptr<TagInfo> ExifTool::imageInfo(std::string_view file,
                                             const std::optional<std::string_view>& options, double timeout) {
    const int number = extractInfo(file, options);
    if (number < 1)
        return nullptr;
    return parseTagInfo(number, timeout);
}

// Adds a value to the list that writeInfo() sends and returns the list's new length; without a tag
// it empties the list. Order and duplicates are kept.
int ExifTool::setNewValue(const std::optional<std::string_view>& tag,
                          const std::optional<std::string_view>& value) {
    if (!tag) {
        _pendingWrites.reset();
        return 0;
    }
    auto node = std::make_unique<TagInfo>();
    node->name = std::string(*tag);
    // An empty value is left unset like a missing one: both are written as "-TAG=", which has
    // exiftool delete the tag.
    if (value && !value->empty())
        node->printValue = std::string(*value);
    int count = 1;
    std::unique_ptr<TagInfo>* slot = &_pendingWrites;
    while (*slot) {
        slot = &(*slot)->next;
        ++count;
    }
    *slot = std::move(node);
    return count;
}

std::string ExifTool::writeCommandText(std::string_view file, const TagInfo* values,
                                       const std::optional<std::string_view>& extraOptions) {
    std::string text = "-charset\nfilename=utf8\n";
    text.append(file);
    text += "\n";
    bool escaped = false;
    for (const TagInfo* node = values; node; node = node->next.get()) {
        // Skips nodes that cannot be written as one assignment. SourceFile is the entry
        // parseReply() makes for the file's path, so a list read from one file can be passed on as
        // it is.
        if (!node->name || node->name->empty() || node->name->size() > 100 || *node->name == "SourceFile" ||
            node->name->find_first_of("\r\n") != std::string::npos)
            continue;
        std::string fullName;
        for (int family = 0; family < 3; ++family) {
            const auto& group = node->groups[family];
            // Each group carries its family number in front: "EXIF" and "IFD0" with the name
            // "Model" give "0EXIF:1IFD0:Model".
            if (group && group->size() <= 99 && group->find_first_of("\r\n") == std::string::npos)
                fullName += fmt::format("{}{}:", family, *group);
        }
        fullName += *node->name;
        std::string_view value;
        if (node->printValue) {
            value = *node->printValue;
        } else if (node->numericValue) {
            value = *node->numericValue;
            // The print value wins when both are set. The # suffix tells exiftool to take the
            // value as it is stored, without its print conversion.
            fullName += "#";
        }
        text += "-";
        text += fullName;
        text += "=";
        // An argument has to stay on one line, so line breaks and NUL are written as entities. The
        // ampersand is escaped as well, or a value that already holds "&#10;" would be decoded
        // into a line break.
        for (const char c : value) {
            switch (c) {
            case '\0':
                text += "&#00;";
                escaped = true;
                break;
            case '\n':
                text += "&#10;";
                escaped = true;
                break;
            case '\r':
                text += "&#13;";
                escaped = true;
                break;
            case '&':
                text += "&amp;";
                escaped = true;
                break;
            default:
                text.push_back(c);
                break;
            }
        }
        text += "\n";
    }
    // Makes exiftool decode the entities. It applies to all values of the request, which works
    // because a single ampersand in any of them already sets the flag.
    if (escaped)
        text += "-ex\n";
    text += "-sep\n, \n";
    if (extraOptions) {
        text.append(*extraOptions);
        text += "\n";
    }
    return text;
}

// The pending values stay after sending, so the same changes can be written to several files until
// setNewValue() is called without a tag.
int ExifTool::writeInfo(std::string_view file, const std::optional<std::string_view>& extraOptions) {
    if (!acceptableFileName(file))
        return -5;
    return command(writeCommandText(file, _pendingWrites.get(), extraOptions));
}

bool ExifTool::childRunning() {
    return _child->running();
}

// Finds the count in a summary line of the last replies, standard error first. For "    1 image
// files updated" and the text "image files updated" it gives 1. The number must stand one space
// before the text and a line break right after it; -1 means no such line.
int ExifTool::summaryNumber(std::string_view text) const {
    if (_lastResult < 1 || text.empty())
        return -1;
    for (const std::string_view reply : {stderrReply(), stdoutReply()}) {
        std::size_t at = reply.find(text);
        while (at != std::string_view::npos) {
            const std::size_t after = at + text.size();
            if (at >= 2 && reply[at - 1] == ' ' && isDigit(reply[at - 2]) && after < reply.size() &&
                (reply[after] == '\n' || reply[after] == '\r')) {
                std::size_t begin = at - 2;
                while (begin > 0 && isDigit(reply[begin - 1]))
                    --begin;
                int number = 0;
                // Stops adding digits at 100,000,000: the largest number before the last step is
                // 99,999,999, which grows to at most 999,999,999 and fits an int.
                for (std::size_t i = begin; i < at - 1 && number < 100'000'000; ++i)
                    number = number * 10 + (reply[i] - '0');
                return number;
            }
            at = reply.find(text, at + 1);
        }
    }
    return -1;
}

// Reads the reply line by line. Outside a block a quoted key starts a tag; inside one the keys
// fill the fields of the last tag; a line without quotes ends the block. Malformed input ends the
// parse, and the tags read so far are returned.
std::unique_ptr<TagInfo> ExifTool::parseReply(std::string_view reply) {
    std::unique_ptr<TagInfo> head;
    TagInfo* last = nullptr;
    bool open = false;
    const auto append = [&](std::unique_ptr<TagInfo> node) {
        TagInfo* raw = node.get();
        if (last)
            last->next = std::move(node);
        else
            head = std::move(node);
        last = raw;
    };
    std::size_t lineStart = 0;
    while (lineStart <= reply.size()) {
        std::size_t lineEnd = reply.find('\n', lineStart);
        if (lineEnd == std::string_view::npos)
            lineEnd = reply.size();
        const std::string_view line = reply.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;

        const std::size_t q1 = line.find('"');
        if (q1 == std::string_view::npos) {
            open = false;
            if (last) {
                // Completes the tag at the end of its block: a missing print value becomes empty,
                // and a missing numeric value takes the print value, so both are set for whoever
                // reads the list.
                if (!last->printValue)
                    last->printValue = std::string();
                if (!last->numericValue)
                    last->numericValue = last->printValue;
            }
            if (lineEnd == reply.size())
                break;
            continue;
        }
        const std::size_t q2 = line.find('"', q1 + 1);
        if (q2 == std::string_view::npos)
            break;
        const std::string_view key = line.substr(q1 + 1, q2 - q1 - 1);
        if (!open) {
            std::vector<std::string_view> parts;
            std::size_t partStart = 0;
            for (;;) {
                const std::size_t colon = key.find(':', partStart);
                parts.push_back(key.substr(partStart, colon == std::string_view::npos ? std::string_view::npos
                                                                                      : colon - partStart));
                if (colon == std::string_view::npos)
                    break;
                partStart = colon + 1;
            }
            auto node = std::make_unique<TagInfo>();
            node->name = std::string(parts.back());
            for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
                // The first three parts are the groups of families 0 to 2. A later part counts
                // only if it begins with "Copy": "Copy1" gives copy number 1.
                if (i < 3)
                    node->groups[i] = std::string(parts[i]);
                else if (parts[i].substr(0, 4) == "Copy")
                    node->copyNumber = std::atoi(std::string(parts[i].substr(4)).c_str());
            }
            // The path stands on one line with no block after it, so the state stays closed. In
            // "SourceFile" => "/a.jpg" the key's closing quote is at 11, the value starts at 17
            // and its closing quote is at 23, which leaves 6 characters.
            if (*node->name == "SourceFile") {
                std::string_view rest = line;
                if (!rest.empty() && rest.back() == '\r')
                    rest.remove_suffix(1);
                if (!rest.empty() && rest.back() == ',')
                    rest.remove_suffix(1);
                if (rest.empty() || rest.back() != '"' || rest.size() - 1 < q2 + 6)
                    continue;
                const std::string value(rest.substr(q2 + 6, rest.size() - 1 - (q2 + 6)));
                node->printValue = value;
                node->numericValue = value;
                append(std::move(node));
            } else {
                append(std::move(node));
                open = true;
            }
            continue;
        }
        // Skips the " => " after the key. In "num" => 100, the key's closing quote is at 4 and the
        // value starts at 9; numbers have no quotes, so an opening quote is stepped over only if
        // there is one.
        std::size_t start = q2 + 5;
        if (start < line.size() && line[start] == '"')
            ++start;
        if (start > line.size())
            break;
        // The end is trimmed from the outside in, carriage return, comma, then quote. An empty
        // quoted value leaves start and end equal and is stored as an empty string.
        std::size_t end = line.size();
        if (end > 0 && line[end - 1] == '\r')
            --end;
        if (end > 0 && line[end - 1] == ',')
            --end;
        if (end > 0 && line[end - 1] == '"')
            --end;
        if (end < start)
            break;
        std::string value = unescaped(line.substr(start, end - start));
        if (key == "desc")
            last->description = std::move(value);
        else if (key == "id")
            last->id = std::move(value);
        else if (key == "num")
            last->numericValue = std::move(value);
        else if (key == "val")
            last->printValue = std::move(value);
    }
    return head;
}

// Works once; later calls, such as the destructor's after an explicit stop, return at once.
// Requests not yet sent are dropped so that the request to end is not queued behind them.
void ExifTool::stop(double graceSeconds) {
    if (_stopped)
        return;
    _stopped = true;
    _pendingWrites.reset();
    _commandQueue.clear();
    if (_child->pid > 0 && _child->running() && _toChild >= 0)
        command(std::string_view("-stay_open\nfalse\n"));
    // Closed only after the request to end was written. From here on command() returns -1.
    closeIfOpen(_toChild);

    // Waits, reading whatever the child still says, until it has exited or the deadline passes.
    const auto waitForExit = [this](double seconds) {
        const auto deadline = deadlineAfter(seconds);
        char sink[4096];
        while (_child->running()) {
            const int left = millisecondsLeft(deadline);
            if (left == 0)
                return false;
            pollfd fds[2] = {{_stdoutReader.fd(), POLLIN, 0}, {_stderrReader.fd(), POLLIN, 0}};
            // Closed streams (fd -1) are skipped by poll; the child may still be on its way out, so
            // the exit is checked again at least every 10 ms.
            ::poll(fds, 2, left < 10 ? left : 10);
            for (int i = 0; i < 2; ++i) {
                if ((fds[i].revents & (POLLIN | POLLHUP)) != 0) {
                    const ssize_t n = ::read(fds[i].fd, sink, sizeof sink);
                    if (n == 0)
                        (i == 0 ? _stdoutReader : _stderrReader).release();
                }
            }
        }
        return true;
    };
    // Three steps: the grace period given, then SIGTERM with half a second more, then SIGKILL,
    // which a process cannot catch or ignore, so the wait after it may block.
    if (_child->pid > 0 && !waitForExit(graceSeconds)) {
        ::kill(_child->pid, SIGTERM);
        if (!waitForExit(0.5) && _child->pid > 0) {
            ::kill(_child->pid, SIGKILL);
            int status = 0;
            while (waitpid(_child->pid, &status, 0) < 0 && errno == EINTR) {
            }
            forgetChild(_child->pid);
            _child->pid = -1;
        }
    }
    _stdoutReader.release();
    _stderrReader.release();
}

} // namespace quor
