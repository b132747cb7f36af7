#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRMasterXmpFileCreationTask.h"

#include "catalog-library/Catalogs/Conversion/CatalogCreationState.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaim.h"
#include "catalog-library/Metadata/XMPPacketWriter.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace quor {
namespace {

void writeReplacing(const std::string& path, const std::string& text, const std::string& taskName) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        throw CatalogCreatorError::failedToRunTask(taskName, "FileSystem error [cannot write the sidecar " +
                                                                 path + ": " + std::strerror(errno) + "]");
    std::size_t written = 0;
    while (written < text.size()) {
        const auto n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = errno;
            ::close(fd);
            throw CatalogCreatorError::failedToRunTask(taskName,
                                                       "FileSystem error [cannot write the sidecar " + path +
                                                           ": " + std::strerror(error) + "]");
        }
        written += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0)
        throw CatalogCreatorError::failedToRunTask(taskName, "FileSystem error [cannot write the sidecar " +
                                                                 path + ": " + std::strerror(errno) + "]");
}

} // namespace

TaskResultPtr LRMasterXmpFileCreationTask::run(CoordinatorTaskContext&, ConversionCoordinator& coordinator) {
    if (!path)
        return BasicTaskResult::defaultSuccess();
    const SourceCatalog& source = coordinator.source();
    const auto found = source.master(masterUuid);
    if (!found)
        return BasicTaskResult::defaultSuccess();
    const MasterDefinition& master = *found;

    const auto ownVersion = source.masterVersion(master);
    const auto factory = metaContainerFactory();
    if (!factory)
        return BasicTaskResult::defaultSuccess();
    const auto container = ownVersion ? factory->metaContainer(*ownVersion) : factory->metaContainer(master);
    if (!container)
        return BasicTaskResult::defaultSuccess();
    writeReplacing(*path, container->xmpPacket(false), description());
    if (const auto claim = coordinator.destinationClaim())
        claim->madeFileAt(std::filesystem::path(*path));
    return BasicTaskResult::defaultSuccess();
}

} // namespace quor
