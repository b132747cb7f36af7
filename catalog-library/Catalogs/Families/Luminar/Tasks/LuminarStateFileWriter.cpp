#include "catalog-library/Catalogs/Families/Luminar/Tasks/LuminarStateFileWriter.h"

namespace quor {

LuminarStateFileWriter::LuminarStateFileWriter()
    : _queue("io.quor.catalogkit.luminarStateFiles", DispatchQueue::Attributes::serial) {}

LuminarStateFileWriter::~LuminarStateFileWriter() {
    drain();
}

void LuminarStateFileWriter::async(std::function<void()> work) {
    _queue.async(std::move(work));
}

void LuminarStateFileWriter::drain() {
    _queue.sync([] {});
}

} // namespace quor
