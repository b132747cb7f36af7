#include "catalog-library/Catalogs/Families/Luminar/Tasks/LuminarStateFileWriter.h"

#include <algorithm>
#include <thread>

namespace quor {

LuminarStateFileWriter::LuminarStateFileWriter(std::size_t lanes) {
    lanes = std::max<std::size_t>(lanes, 1);
    _lanes.reserve(lanes);
    for (std::size_t i = 0; i < lanes; ++i)
        _lanes.emplace_back("io.quor.catalogkit.luminarStateFiles", DispatchQueue::Attributes::serial);
}

LuminarStateFileWriter::~LuminarStateFileWriter() {
    drain();
}

std::size_t LuminarStateFileWriter::defaultLanes() {
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
}

void LuminarStateFileWriter::async(std::function<void()> work) {
    _lanes[_next.fetch_add(1, std::memory_order_relaxed) % _lanes.size()].async(std::move(work));
}

void LuminarStateFileWriter::drain() {
    for (const auto& lane : _lanes)
        lane.sync([] {});
}

} // namespace quor
