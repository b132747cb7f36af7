/*
 * Runs small system programs to check how child processes are started, fed, watched and ended.
 * runAndCapture covers a whole run in one call, while a Process object is set up, run and then
 * talked to through its pipes. The order counts there: streams are chosen before run(), and a
 * status can be asked for only after it. Failures arrive as ProcessError, which errorOf reduces to
 * a code that can be compared.
 */
#include "platform/Process/Process.h"
#include "platform/TemporaryDirectory/PrivateTemporaryDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace quor;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Code = ProcessError::Code;

namespace {

// Gives no value if the action throws nothing, so comparing with an expected code fails in that
// case too. Exceptions of other types pass through.
std::optional<Code> errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const ProcessError& error) {
        return error.code();
    }
    return std::nullopt;
}

} // namespace

TEST(ProcessTest, ArgumentsReachTheProgramAsTheyAreWithoutAShell) {
    // A shell would split, expand or run these. echo joins its arguments with single spaces, so
    // the output shows them unchanged.
    const std::vector<std::string> arguments{"two words", "$HOME", "; rm -rf x", "`id`", "|", "*", "'\""};
    const auto result = Process::runAndCapture("/bin/echo", arguments);
    EXPECT_TRUE(result.succeeded());
    EXPECT_EQ(result.standardOutput, "two words $HOME ; rm -rf x `id` | * '\"\n");
    EXPECT_EQ(result.standardError, "");

    // A bare name is looked up in $PATH.
    EXPECT_EQ(Process::runAndCapture("echo", {"found"}).standardOutput, "found\n");
    ASSERT_TRUE(Process::findExecutable("cat"));
    EXPECT_TRUE(Process::findExecutable("cat")->is_absolute());
    EXPECT_FALSE(Process::findExecutable("no-such-program-of-quor"));
    // A name with a slash is a path, not a bare name, so it is not searched for.
    EXPECT_FALSE(Process::findExecutable("bin/cat"));
}

TEST(ProcessTest, InputAndBothOutputsAreCarriedWithoutBlocking) {
    // More than a pipe holds in each direction: input, output and the exit all have to interleave.
    std::string input;
    // Builds a little over 3 MiB. The lines are numbered, so lost or swapped pieces would show in
    // the comparison. If all input were written before any output was read, cat would block on its
    // full output pipe and both sides would wait for ever.
    for (int i = 0; input.size() < (3u << 20); ++i)
        input += "line " + std::to_string(i) + "\n";
    Process::RunOptions options;
    options.standardInput = input;
    const auto copied = Process::runAndCapture("/bin/cat", {}, options);
    EXPECT_TRUE(copied.succeeded());
    EXPECT_EQ(copied.standardOutput.size(), input.size());
    // Compared inside EXPECT_TRUE so that a failure does not print megabytes of text.
    EXPECT_TRUE(copied.standardOutput == input);

    const auto failed = Process::runAndCapture("/bin/ls", {"/no/such/folder/of/quor"});
    EXPECT_FALSE(failed.succeeded());
    EXPECT_EQ(failed.terminationReason, Process::TerminationReason::exit);
    EXPECT_NE(failed.terminationStatus, 0);
    EXPECT_NE(failed.standardError.find("/no/such/folder/of/quor"), std::string::npos);
    EXPECT_EQ(failed.standardOutput, "");

    const auto falseResult = Process::runAndCapture("/bin/false", {});
    EXPECT_EQ(falseResult.terminationStatus, 1);
}

TEST(ProcessTest, EnvironmentAndCurrentFolderAreTheGivenOnes) {
    const fs::path folder = PrivateTemporaryDirectory::shared().makeUniqueDirectory("ProcessTest.");
    Process::RunOptions options;
    // The given environment replaces the inherited one and is not merged into it: env must print
    // this one line and nothing else.
    options.environment = std::map<std::string, std::string>{{"QUOR_ONLY", "value with spaces"}};
    options.currentDirectory = folder;
    EXPECT_EQ(Process::runAndCapture("/usr/bin/env", {}, options).standardOutput,
              "QUOR_ONLY=value with spaces\n");
    // pwd -P prints the path with symbolic links resolved, so the expected folder is made
    // canonical as well.
    EXPECT_EQ(Process::runAndCapture("/bin/pwd", {"-P"}, options).standardOutput,
              fs::canonical(folder).string() + "\n");
    fs::remove_all(folder);
}

TEST(ProcessTest, TheChildGetsNoDescriptorOfOursBeyondTheStandardOnes) {
    // A descriptor without close-on-exec, as a library might leave one.
    const int leaked = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 0);
    // dup2 leaves close-on-exec off on the copy. The fixed number 100 also lies far above the
    // standard three, so closing only the next few descriptors would not be enough.
    ASSERT_EQ(::dup2(leaked, 100), 100);
    const auto result = Process::runAndCapture("/bin/ls", {"/proc/self/fd"});
    ::close(100);
    ::close(leaked);
    // ls itself holds one descriptor on the folder it lists.
    EXPECT_EQ(result.standardOutput, "0\n1\n2\n3\n");
}

TEST(ProcessTest, AConversationOverPipesAsWithAStayOpenProgram) {
    Process process("/bin/cat", {});
    process.standardInput = Process::Stream::pipe;
    process.standardOutput = Process::Stream::pipe;
    process.run();
    EXPECT_GT(process.processIdentifier(), 0);
    EXPECT_TRUE(process.isRunning());

    process.standardInputHandle().write("-ver\n-execute\n");
    std::string reply;
    // The two lines are 5 + 9 = 14 bytes, and a pipe may hand them over in pieces. A missing chunk
    // is a timeout and an empty one the end of the output. The check stops the loop in both cases.
    while (reply.size() < 14) {
        const auto chunk = process.standardOutputHandle().read(4096, 5s);
        ASSERT_TRUE(chunk && !chunk->empty());
        reply += *chunk;
    }
    EXPECT_EQ(reply, "-ver\n-execute\n");
    EXPECT_FALSE(process.standardOutputHandle().read(4096, 20ms)); // nothing more yet

    // Has to come before readToEnd(): cat ends only when its input does, and until then its output
    // would stay open and the read would wait.
    process.standardInputHandle().close(); // end of input: cat ends
    EXPECT_EQ(process.standardOutputHandle().readToEnd(), "");
    process.waitUntilExit();
    EXPECT_FALSE(process.isRunning());
    EXPECT_EQ(process.terminationStatus(), 0);
    EXPECT_EQ(process.terminationReason(), Process::TerminationReason::exit);
}

TEST(ProcessTest, WritingToAChildThatIsGoneFailsInsteadOfEndingUs) {
    Process process("/bin/true", {});
    process.standardInput = Process::Stream::pipe;
    process.run();
    // Once the child has ended, nobody holds the reading end of its input pipe, so the write is
    // certain to fail.
    process.waitUntilExit();
    const std::string block(1 << 20, 'x');
    EXPECT_EQ(errorOf([&] { process.standardInputHandle().write(block); }), Code::ioFailed);

    // The same through runAndCapture: the child stops reading, we are not killed by SIGPIPE.
    Process::RunOptions options;
    options.standardInput = block;
    EXPECT_TRUE(Process::runAndCapture("/bin/true", {}, options).succeeded());
}

TEST(ProcessTest, SignalsTimeoutsAndOutputLimitsEndTheChild) {
    Process sleeper("/bin/sleep", {"30"});
    sleeper.run();
    // With a time limit, the wait reports whether the child ended. It returns false here, and the
    // child goes on running until terminate().
    EXPECT_FALSE(sleeper.waitUntilExit(20ms));
    sleeper.terminate();
    EXPECT_TRUE(sleeper.waitUntilExit(5s));
    EXPECT_EQ(sleeper.terminationReason(), Process::TerminationReason::uncaughtSignal);
    // For a child ended by a signal, the status is the signal's number and not an exit code, so it
    // has to be read together with the reason.
    EXPECT_EQ(sleeper.terminationStatus(), SIGTERM);
    sleeper.kill(); // after the end: nothing happens

    Process::RunOptions timed;
    timed.timeout = 100ms;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(errorOf([&] { Process::runAndCapture("/bin/sleep", {"30"}, timed); }), Code::timedOut);
    // Well short of the 30 s sleep, with room for a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);

    Process::RunOptions limited;
    // yes writes without end, so the run can only finish because the limit of 1 MiB stops it.
    limited.maximumOutputSize = 1 << 20;
    EXPECT_EQ(errorOf([&] { Process::runAndCapture("/usr/bin/yes", {}, limited); }), Code::outputTooLarge);
}

TEST(ProcessTest, ARunningChildIsEndedAndReapedWhenItsProcessGoes) {
    pid_t pid = 0;
    {
        Process process("/bin/sleep", {"30"});
        process.run();
        pid = process.processIdentifier();
        // Signal 0 delivers nothing and only checks that the process exists. The id is kept
        // outside the block because the Process is gone by the time of the second check.
        ASSERT_EQ(::kill(pid, 0), 0);
    }
    // Reaped: the id no longer names a process (not even a zombie).
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

TEST(ProcessTest, MisuseAndMissingProgramsAreErrors) {
    EXPECT_EQ(errorOf([] { Process::runAndCapture("/no/such/program", {}); }), Code::executableNotFound);
    EXPECT_EQ(errorOf([] { Process::runAndCapture("no-such-program-of-quor", {}); }),
              Code::executableNotFound);
    // An executable file that is no program.
    const fs::path folder = PrivateTemporaryDirectory::shared().makeUniqueDirectory("ProcessTest.");
    std::ofstream(folder / "not-a-program") << "plain text\n";
    // The execute permission lets the file be found as an executable, so the error comes from the
    // launch itself and differs from the not-found cases above.
    fs::permissions(folder / "not-a-program", fs::perms::owner_all);
    EXPECT_EQ(errorOf([&] { Process::runAndCapture(folder / "not-a-program", {}); }), Code::launchFailed);
    fs::remove_all(folder);

    // One object goes through its states: before run() there is no status and nothing to wait for,
    // and isRunning() answers false without an error. A second run() is refused even if the
    // short-lived child has already ended.
    Process process("/bin/true", {});
    EXPECT_EQ(errorOf([&] { process.terminationStatus(); }), Code::notLaunched);
    EXPECT_EQ(errorOf([&] { process.waitUntilExit(); }), Code::notLaunched);
    EXPECT_FALSE(process.isRunning());
    process.run();
    EXPECT_EQ(errorOf([&] { process.run(); }), Code::alreadyLaunched);
    process.waitUntilExit();
    EXPECT_EQ(process.terminationStatus(), 0);
}
