#include "catalog-library/Catalogs/Conversion/Destination/CopiesLists.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/Destination/ClaimMarker.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaimTexts.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationFiles.h"
#include "catalog-library/Catalogs/Model/UnfinishedOutput.h"
#include "core/Base/DurableWrite.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace quor {

namespace fs = std::filesystem;
using unfinished_output::MarkerReading;

std::shared_ptr<CopiesList> CopiesLists::find(const FileIdentity& folderKey) const {
    const auto found = _lists.find(folderKey);
    return found == _lists.end() ? nullptr : found->second;
}

std::shared_ptr<CopiesList> CopiesLists::make(int folderFd, const FileEntry& folder, ClaimMarker& marker) {
    const std::string place = _claimed.placeOf(folderFd, std::string());
    const std::string kernelPath = ClaimedFolder::kernelPathOf(folderFd);
    if (place.empty() || kernelPath.empty())
        throw claim_texts::cannotWrite(_claimed.path, std::string("the folder copied into cannot be named"));
    const fs::path path = place.front() == '/' ? fs::path(place) : (_claimed.path / place).lexically_normal();
    const fs::path listPath = path / std::string(unfinished_output::copiesListName);
    // Another run's list: its copies stay listed, and this run writes none of its own beside them.
    const auto found = unfinished_output::readMarkerAt(folderFd, path, unfinished_output::copiesListName);
    if (found.state == MarkerReading::State::marker) {
        if (const auto listed = unfinished_output::listedCopies(found.marker, folderFd, path, _claimed.path))
            throw claim_texts::copiesLeft(listed->place);
        throw claim_texts::copiesListEnded(listPath);
    }
    if (found.state != MarkerReading::State::absent)
        throw claim_texts::notMarker(listPath, claim_texts::markerReadingText(found));
    // The marker says where the run's lists are, flushed before the list is made: a later run into the
    // claimed folder lets go of the marker only once none of them is left.
    marker.listInto(fs::path(place));
    const std::string claimedPath = ClaimedFolder::kernelPathOf(_claimed.handle.fd());
    const fs::path way = claimedPath.empty() ? _claimed.path.lexically_relative(path)
                                             : fs::path(claimedPath).lexically_relative(kernelPath);
    const std::string text = unfinished_output::copiesListText(
        {_claimed.run, _claimed.writer}, _claimed.path, _claimed.handle.identity(), way, folder.identity,
        _claimed.naming == WholeNaming::inPlace);
    auto list = std::make_shared<CopiesList>();
    list->folder = path;
    const std::string name(unfinished_output::copiesListName);
    FileDescriptor made(
        ::openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!made.isOpen())
        throw claim_texts::cannotWrite(listPath, errno, _claimed);
    list->identity = identityOf(made.get());
    // One write: a kill cannot cut it, and a list made but never written lists nothing.
    std::error_code error = durable::writeAll(made.get(), text);
    if (!error)
        error = durable::syncFile(made.get());
    if (!error)
        error = durable::syncFolder(folderFd);
    if (error) {
        if (list->identity && identityAt(folderFd, name) == list->identity)
            ::unlinkat(folderFd, name.c_str(), 0);
        throw claim_texts::cannotWrite(listPath, error, _claimed);
    }
    list->size = text.size();
    if (!_claimed.disk.appendsToReopenedFiles)
        list->making = std::move(made);
    _lists.emplace(_claimed.keyOfOpen(folder.identity, folderFd), list);
    return list;
}

FileDescriptor CopiesLists::open(CopiesList& list, int folderFd, int flags) const {
    if (list.making.isOpen())
        return FileDescriptor(::fcntl(list.making.get(), F_DUPFD_CLOEXEC, 0));
    const std::string name(unfinished_output::copiesListName);
    FileDescriptor fd(::openat(folderFd, name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.isOpen())
        return fd;
    // Only the list the run made, as it left it: a file put at its name since is not written.
    if (!_claimed.isListAsLeft(entryOf(fd.get()), list.identity, list.size)) {
        errno = EPERM;
        return FileDescriptor();
    }
    return fd;
}

std::uint64_t CopiesLists::append(CopiesList& list, int folderFd, const std::string& line) const {
    const fs::path listPath = list.folder / std::string(unfinished_output::copiesListName);
    std::lock_guard lock(list.mutex);
    if (!list.failure && list.over)
        list.failure = std::make_error_code(std::errc::operation_not_permitted);
    if (list.failure)
        throw claim_texts::cannotWrite(listPath, list.failure, _claimed);
    FileDescriptor fd = open(list, folderFd, O_WRONLY | O_APPEND);
    std::error_code error;
    if (!fd.isOpen())
        error.assign(errno, std::generic_category());
    if (!error)
        error = durable::writeAll(fd.get(), line);
    if (!error && ::close(fd.release()) != 0)
        error.assign(errno, std::generic_category());
    if (error) {
        list.failure = error;
        throw claim_texts::cannotWrite(listPath, error, _claimed);
    }
    list.size += line.size();
    return ++list.written;
}

std::error_code CopiesLists::awaitFlushed(CopiesList& list, int folderFd, std::uint64_t line) const {
    // Group commit: one flush takes every line written before it began; a copy whose line came later
    // waits for the next.
    std::unique_lock lock(list.mutex);
    while (list.flushed < line) {
        if (list.failure)
            return list.failure;
        if (list.over)
            return std::make_error_code(std::errc::operation_not_permitted);
        if (list.flushing) {
            list.flushedOrFailed.wait(lock);
            continue;
        }
        FileDescriptor fd = open(list, folderFd, O_RDONLY);
        if (!fd.isOpen()) {
            list.failure.assign(errno, std::generic_category());
            list.flushedOrFailed.notify_all();
            return list.failure;
        }
        list.flushing = true;
        const std::uint64_t upTo = list.written;
        lock.unlock();
        const std::error_code error = durable::syncFile(fd.get());
        fd.reset();
        lock.lock();
        list.flushing = false;
        if (error)
            list.failure = error;
        else
            list.flushed = std::max(list.flushed, upTo);
        list.flushedOrFailed.notify_all();
    }
    return {};
}

std::vector<FolderHandle> CopiesLists::removeAll() {
    std::vector<FolderHandle> folders;
    const std::string name(unfinished_output::copiesListName);
    for (auto& entry : _lists) {
        const std::shared_ptr<CopiesList>& list = entry.second;
        std::error_code error;
        const auto inside = _claimed.relativeInside(list->folder);
        const FolderHandle folder =
            inside && _claimed.handle.isOpen()
                ? _claimed.handle.walk(componentsBelow(list->folder, _claimed.path), error)
                : FolderHandle::open(list->folder, error);
        std::unique_lock listLock(list->mutex);
        // A flush on its way ends first; a copy still on its way lists nothing more: the run is over.
        list->flushedOrFailed.wait(listLock, [&] { return !list->flushing; });
        list->over = true;
        list->flushedOrFailed.notify_all();
        // Only while its name still leads to the list the run made and left (closed first: a disk that
        // hides an open file would keep it under a name of its own).
        const bool ours = !error && open(*list, folder.fd(), O_RDONLY).isOpen();
        list->making.reset();
        listLock.unlock();
        if (!ours)
            continue;
        if (::unlinkat(folder.fd(), name.c_str(), 0) == 0)
            folders.push_back(folder);
        else if (errno != ENOENT)
            QUOR_CATALOG_LOG(LogLevel::warning, "finish()", "The list of copies in {} stays: {}",
                             list->folder.string(), destination_files::reasonOf(errno));
    }
    _lists.clear();
    return folders;
}

} // namespace quor
