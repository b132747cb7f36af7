/*
 * Finds the desktop entry that handles JPEG images and lets an opener report success only when
 * there is one. openVersion asks defaultImageHandler, which runs xdg-mime through runProgram,
 * checks the name it prints and looks for that entry in the folders from applicationFolders.
 * Nothing is cached, so each openVersion call runs the program again and waits for it to end.
 */
#include "catalog-library/Catalogs/Families/FileSystem/Services/FSCatalogOpener.h"

#include <array>
#include <cstdlib>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. The child gets this environment, so it sees the
// same XDG variables that applicationFolders reads.
extern char** environ;

namespace quor {

namespace {

// Runs a program found on PATH with the arguments as given; its standard output, or nothing when
// it cannot be started or does not exit with 0.
std::optional<std::string> runProgram(const std::vector<std::string>& arguments) {
    int pipeEnds[2];
    // Close-on-exec keeps both pipe ends out of the child; the copy that adddup2 puts on its
    // standard output stays open there.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    // The pointers borrow the strings of `arguments`, which must outlive the spawn; the list must
    // end with a null.
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    // The write end is closed before reading: read reports the end of the output only when no
    // write end is left open.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    std::string text;
    if (spawned == 0) {
        std::array<char, 4096> buffer{};
        ssize_t count = 0;
        while ((count = ::read(pipeEnds[0], buffer.data(), buffer.size())) > 0 && text.size() < 65536)
            text.append(buffer.data(), static_cast<std::size_t>(count));
    }
    ::close(pipeEnds[0]);
    if (spawned != 0)
        return std::nullopt;
    int status = 0;
    // Reaps the child, so that no zombie stays; a wait interrupted by a signal is tried again.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return text;
}

std::vector<std::filesystem::path> applicationFolders() {
    std::vector<std::filesystem::path> folders;
    // The user's own folder comes first, so its entry wins over a system one of the same name. A
    // relative XDG_DATA_HOME counts as unset, and HOME is tried instead.
    if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome && *dataHome == '/')
        folders.emplace_back(std::filesystem::path(dataHome) / "applications");
    else if (const char* home = std::getenv("HOME"); home && *home == '/')
        folders.emplace_back(std::filesystem::path(home) / ".local/share/applications");
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    std::stringstream list(dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share");
    std::string folder;
    while (std::getline(list, folder, ':')) {
        // Empty and relative items are dropped: "/usr/share::data" gives only
        // /usr/share/applications.
        if (!folder.empty() && folder.front() == '/')
            folders.emplace_back(std::filesystem::path(folder) / "applications");
    }
    return folders;
}

} // namespace

bool PreviewApp::isEqualToReference(const SemanticVersion& version) const {
    return isReferenceVersion(version);
}

bool PreviewApp::isReferenceVersion(const std::optional<SemanticVersion>& version) {
    return version && version->compare(SemanticVersion(0, 0, 0)) == 0;
}

bool PreviewApp::isSupportedVersion(const std::optional<SemanticVersion>& version) {
    return version && *version >= SemanticVersion(0, 0, 0);
}

std::optional<std::filesystem::path> PreviewApp::defaultImageHandler() {
    auto answer = runProgram({"xdg-mime", "query", "default", "image/jpeg"});
    if (!answer)
        return std::nullopt;
    std::string name = answer->substr(0, answer->find('\n'));
    // A desktop entry's name only: nothing that could lead out of the application folders.
    constexpr std::string_view suffix = ".desktop";
    // Empty output fails the length test, so front() never meets an empty name. "viewer.desktop"
    // passes; ".desktop" alone does not.
    if (name.size() <= suffix.size() ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0 ||
        name.find('/') != std::string::npos || name.front() == '.')
        return std::nullopt;
    for (const auto& folder : applicationFolders()) {
        std::error_code error;
        const auto entry = folder / name;
        if (std::filesystem::is_regular_file(entry, error))
            return entry;
    }
    return std::nullopt;
}

std::optional<FSCatalogOpener> FSCatalogOpener::make(const std::string& path) {
    std::error_code error;
    // The link itself is looked at, so a link whose target is gone still counts as existing.
    if (path.empty() || !std::filesystem::exists(std::filesystem::symlink_status(path, error)))
        return std::nullopt;
    return FSCatalogOpener(path);
}

void FSCatalogOpener::openVersion(const std::string& /*text*/, const Completion& completion) {
    if (!PreviewApp::defaultImageHandler()) {
        completion(Unexpected(CatalogOpenError(CatalogOpenError::Code::targetAppIsNotInstalled)));
        return;
    }
    completion(Result(_path));
}

} // namespace quor
