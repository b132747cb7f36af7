#pragma once

// Opens sealed model archives (a model folder archived by EncryptedArchiveHelper, then sealed) into
// the scratch folder ".swap" of the private temporary folder, and hands back the unpacked folder.
// The archive is opened and unpacked in memory: no decrypted file is ever written to disk.

#include "core/Archive/SymmetricKey.h"
#include "core/Base/Error.h"
#include "platform/Dispatch/Dispatch.h"

#include <filesystem>
#include <string_view>

namespace quor {

// The error of MLModelArchiveHelper.
class MLModelArchiveHelperHelper : public Error {
public:
    enum class Case { cannotGetModelUrlFromArchive };

    explicit MLModelArchiveHelperHelper(Case kind = Case::cannotGetModelUrlFromArchive)
        : Error("cannotGetModelUrlFromArchive"), _kind(kind) {}
    Case kind() const { return _kind; }
    bool operator==(const MLModelArchiveHelperHelper& other) const { return _kind == other._kind; }

private:
    Case _kind;
};

class MLModelArchiveHelper {
public:
    // On the shared queue "MLModelArchiveHelper", with the core library's temporary folder.
    MLModelArchiveHelper();
    // With a queue and a temporary folder of the caller's choice (tests use their own folder).
    MLModelArchiveHelper(DispatchQueue syncQueue, std::filesystem::path temporaryFolder);

    // The shared serial queue labelled "MLModelArchiveHelper" (quality of service default).
    static const DispatchQueue& sharedQueue();

    const DispatchQueue& syncQueue() const { return _syncQueue; }
    std::filesystem::path scratchFolder() const;

    // The folder "<temporary folder>/.swap/<named>" holding the unpacked model. A model already
    // there is returned at once; otherwise the sealed archive is opened with the key and unpacked
    // there. Openings are serialised on the queue; the caller waits for its own. Throws
    // SealedBoxError (wrong key, altered or truncated archive), ArchiveProcessingError (no archive,
    // or an entry that would land outside the folder), ArchiveFileError, or
    // MLModelArchiveHelperHelper when `named` is not a plain folder name or something other than a
    // folder is in the way. A failed opening leaves nothing behind.
    std::filesystem::path getModelUrl(const std::filesystem::path& fromArchive, std::string_view named,
                                      const SymmetricKey& key) const;

    // Removes the scratch folder and every model opened in it.
    void clearSwapFolder() const;

private:
    DispatchQueue _syncQueue;
    std::filesystem::path _temporaryFolder; // empty: the core library's temporary folder
};

} // namespace quor
