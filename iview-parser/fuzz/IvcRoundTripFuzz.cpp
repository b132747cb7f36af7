// Makes a catalog model from the fuzz input (items, folders, user fields, set trees, fault knobs), writes
// it with the test writer, parses the bytes, and compares the statuses and every report with the
// writer's expected list.

#include "iview-parser/tests/support/IvcWriter.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quor;
    ivc::ByteChoices choices(data, size);
    const std::uint32_t format = choices.below(2) == 0 ? kIVFormat025 : kIVFormat030;
    const bool faults = choices.chance(50);
    const ivc::Written written = ivc::write(ivc::generate(choices, format, faults));

    ivc::Recorder recorder;
    const IVParseResult result =
        IVParser(std::make_shared<MemoryByteSource>(written.bytes), "fuzz.ivc").parseWithDelegate(recorder);
    if (!written.expected.exact)
        return 0;
    const auto& expected = written.expected;
    bool same = result.openStatus == expected.openStatus && result.readStatus == expected.readStatus &&
                result.fileCount == expected.fileCount && recorder.reports.size() == expected.reports.size();
    for (std::size_t i = 0; same && i < recorder.reports.size(); ++i) {
        if (!(recorder.reports[i] == expected.reports[i])) {
            std::fprintf(stderr, "report %zu: %s instead of %s\n", i, recorder.reports[i].describe().c_str(),
                         expected.reports[i].describe().c_str());
            same = false;
        }
    }
    if (!same) {
        std::fprintf(stderr, "statuses %d/%d instead of %d/%d, %zu reports instead of %zu\n",
                     static_cast<int>(result.openStatus), static_cast<int>(result.readStatus),
                     static_cast<int>(expected.openStatus), static_cast<int>(expected.readStatus),
                     recorder.reports.size(), expected.reports.size());
        std::abort();
    }
    return 0;
}
