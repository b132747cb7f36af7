#pragma once

#include <string_view>

namespace quor {

// Module-wide constants of the core library: the labels of the dispatch queues its types create
// (each owner makes its own queue with its label, except the two shared ones).
class QuorCoreConstants {
public:
    static constexpr std::string_view synchronizedArrayQueueLabel = "io.quor.Core.SynchronizedArray";
    static constexpr std::string_view objectPoolQueueLabel = "objectPool.concurrentQueue";
    static constexpr std::string_view trieQueueLabel = "io.quor.Core.Trie";
    static constexpr std::string_view imageSimilarityQueueLabel =
        "io.quor.Core.ImageSimilarityHelperWithKDTree";
    static constexpr std::string_view imageSourceDownloaderQueueLabel = "ImageSourceDownloader";
    static constexpr std::string_view xmpStringQueueLabel = "xmpStringQueue";          // shared
    static constexpr std::string_view modelArchiveQueueLabel = "MLModelArchiveHelper"; // shared

private:
    friend class QuorCoreModule;
    // Marks the code of the core library: the bundle holding it is the one its version is read from.
    class EmptyClass {};
};

} // namespace quor
