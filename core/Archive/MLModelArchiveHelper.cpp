/*
 * Turns a sealed model archive into an unpacked folder below the scratch folder and reuses a
 * folder that is already there. getModelUrl checks the name, then runs the lookup, the opening and
 * the unpacking as one block on _syncQueue. clearSwapFolder removes the scratch folder on the same
 * queue, so on a serial queue a removal cannot fall into the middle of an opening.
 */
#include "core/Archive/MLModelArchiveHelper.h"

#include "core/Archive/ArchiveErrors.h"
#include "core/Archive/ArchiveFiles.h"
#include "core/Archive/ChaChaPoly.h"
#include "core/Archive/EncryptedArchiveHelper.h"
#include "core/Module/QuorCoreModule.h"
#include "platform/TemporaryDirectory/PrivateTemporaryDirectory.h"

#include <openssl/crypto.h>

#include <cerrno>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace quor {

namespace {

// The name becomes a single path component below the scratch folder: "a/b" or ".." would lead
// elsewhere, and a NUL would cut the path short once it is passed on as a C string.
bool isPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

} // namespace

MLModelArchiveHelper::MLModelArchiveHelper() : _syncQueue(sharedQueue()) {}

MLModelArchiveHelper::MLModelArchiveHelper(DispatchQueue syncQueue, fs::path temporaryFolder)
    : _syncQueue(std::move(syncQueue)), _temporaryFolder(std::move(temporaryFolder)) {}

const DispatchQueue& MLModelArchiveHelper::sharedQueue() {
    static const DispatchQueue queue("MLModelArchiveHelper", DispatchQueue::Attributes::serial,
                                     QualityOfService::defaultQoS);
    return queue;
}

fs::path MLModelArchiveHelper::scratchFolder() const {
    return (_temporaryFolder.empty() ? PrivateTemporaryDirectory::shared().root() : _temporaryFolder) /
           ".swap";
}

fs::path MLModelArchiveHelper::getModelUrl(const fs::path& fromArchive, std::string_view named,
                                           const SymmetricKey& key) const {
    if (!isPlainName(named))
        throw MLModelArchiveHelperHelper();
    return _syncQueue.sync([&]() -> fs::path {
        const fs::path scratch = scratchFolder();
        const fs::path target = scratch / std::string(named);

        // symlink_status does not follow links, so a symbolic link under this name counts as
        // something in the way, even when it points to a folder.
        std::error_code ec;
        const fs::file_status existing = fs::symlink_status(target, ec);
        // Extraction renames a folder into place only once it is complete, so an existing one can
        // be returned as it is. Neither archive nor key is looked at here: another archive under a
        // used name takes effect only after clearSwapFolder.
        if (fs::is_directory(existing))
            return target; // opened before: a model is opened once per scratch folder
        if (fs::exists(existing))
            throw MLModelArchiveHelperHelper();

        // mkdir makes only the last component, so the temporary folder itself must exist. EEXIST
        // is the usual answer from the second model on.
        if (::mkdir(scratch.c_str(), 0700) != 0 && errno != EEXIST)
            throw ArchiveFileError("Cannot create the folder", scratch, {errno, std::generic_category()});

        const Bytes sealed = archivefiles::readFile(fromArchive);
        // A wrong key or an altered archive throws here, before anything is extracted.
        Bytes archive = ChaChaPoly::open(sealed, key);
        try {
            EncryptedArchiveHelper::extractArchiveData(archive, target);
        } catch (const std::exception& e) {
            // Freeing a vector does not clear its memory, so the plaintext is wiped on the failure
            // path as well as after success.
            OPENSSL_cleanse(archive.data(), archive.size());
            QUOR_LOG_ERROR(QuorCoreModule::logger(), "Cannot open the model {}: {}", named, e.what());
            throw;
        }
        OPENSSL_cleanse(archive.data(), archive.size());
        return target;
    });
}

void MLModelArchiveHelper::clearSwapFolder() const {
    _syncQueue.sync([&] {
        const fs::path scratch = scratchFolder();
        std::error_code ec;
        // A missing folder is no error for remove_all, so clearing twice is fine. Paths returned
        // earlier by getModelUrl no longer exist afterwards.
        fs::remove_all(scratch, ec);
        if (ec)
            throw ArchiveFileError("Cannot remove", scratch, ec);
    });
}

} // namespace quor
