#pragma once

// Packs a folder (typically a compiled model, which is a folder) into a compressed archive file,
// seals a file under a caller-supplied key, and reverses both.
//
// Archives are tar streams (pax headers: type, path, link target, device, data, owner, group, mode,
// flags and times) compressed with zstd, kept under the extension "aar"; only this program reads
// them. Sealed files are ChaCha20-Poly1305 boxes in the combined layout (see ChaChaPoly). No key
// lives in this module: every operation that seals or opens is handed the key by its caller.
//
// Every failure is thrown; nothing returns quietly as if it had worked.

#include "core/Archive/SymmetricKey.h"
#include "core/Base/Error.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace quor {

class EncryptedArchiveHelperError : public Error {
public:
    enum class Case {
        failedToCreateAnArchive,
        unableToCreateDecodeStream,
        unableToGetHeaderField,
        zeroDataSize,
        unableToCreateFileStream,
        unableToCreateEncryptionStream,
        unableToCreateDecryptionContext,
        noSuchFileOrFolder,
        targetIsNotAFolder,
    };

    explicit EncryptedArchiveHelperError(Case kind);
    // failedToCreateAnArchive with its reason.
    static EncryptedArchiveHelperError failedToCreateAnArchive(std::string reason);

    Case kind() const { return _kind; }
    // The reason of failedToCreateAnArchive; empty for the other cases.
    const std::string& reason() const { return _reason; }

private:
    EncryptedArchiveHelperError(Case kind, std::string reason);
    Case _kind;
    std::string _reason;
};

class EncryptedArchiveHelper {
public:
    using Error = EncryptedArchiveHelperError;

    // The words for the two states of a sealed file; settable, and read by no operation here.
    static inline std::string encrypted = "encrypted";
    static inline std::string decrypted = "decrypted";

    // Archives the contents of the folder at `atPath` (entry paths relative to it) and returns the
    // archive's path: "<atPath>.aar" beside the folder, or "<to>/<folder name>.aar" when a
    // destination folder is given (created when missing). An existing archive there is replaced
    // only once the new one is complete. Throws noSuchFileOrFolder, targetIsNotAFolder,
    // failedToCreateAnArchive, ArchiveFileError or ArchiveProcessingError.
    static std::filesystem::path archiveFolder(const std::filesystem::path& atPath,
                                               const std::optional<std::filesystem::path>& to = std::nullopt);

    // Extracts the archive at `atPath` into the folder `to`, creating its parent folders when
    // missing. The entries are extracted into a fresh folder beside `to`, which is renamed into place
    // once all of them are out; `to` must not exist yet or be an empty folder. An entry whose path is
    // absolute or climbs out with "..", a link that points outside the folder, or an entry that is
    // neither file, folder nor link is refused: the call throws ArchiveProcessingError and leaves
    // nothing behind. Throws ArchiveFileError for file-system failures.
    static void extractArchive(const std::filesystem::path& atPath, const std::filesystem::path& to);
    // The same, for an archive held in memory.
    static void extractArchiveData(std::span<const std::uint8_t> archive, const std::filesystem::path& to);

    // Seals the whole file at `atPath` with the key and a fresh nonce, and writes the sealed file to
    // `to` (28 bytes longer than the input).
    static void encryptFile(const std::filesystem::path& atPath, const std::filesystem::path& to,
                            const SymmetricKey& key);
    // Opens the sealed file at `atPath` and writes the plaintext to `to` (mode 0600). Throws
    // ArchiveFileError when the input cannot be read, SealedBoxError when it is too short, was sealed
    // under another key or was altered; nothing is written then.
    static void decryptFile(const std::filesystem::path& atPath, const std::filesystem::path& to,
                            const SymmetricKey& key);
};

} // namespace quor
