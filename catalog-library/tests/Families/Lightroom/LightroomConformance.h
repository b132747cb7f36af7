#pragma once

// The reader conformance kit on one Lightroom catalog file, read by our Lightroom reader in place: a
// real catalog, one a test made, or one the writer wrote. A failed read is made by damaging the
// catalog file's header after load, and repaired afterwards.

#include "catalog-library/tests/support/LightroomTestCatalog.h"
#include "catalog-library/tests/support/LiveDatabases.h"
#include "catalog-library/tests/support/ReaderConformance.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace quor::lightroom_test {

inline std::vector<std::string> conformanceOfCatalog(const std::filesystem::path& path,
                                                     std::set<std::string> expectedOffline = {}) {
    testing::DatabaseHeaderDamage damage(path);
    testing::ReaderConformance kit;
    kit.loadReader = [&]() -> std::shared_ptr<CatalogHelper> {
        auto reader = makeReader(path);
        if (!reader || !reader->Load())
            return nullptr;
        EXPECT_TRUE(reader->isReadingInPlace());
        return reader;
    };
    kit.breakSource = [&](CatalogHelper&) { damage.damage(); };
    kit.repairSource = [&](CatalogHelper&) { damage.repair(); };
    kit.expectedOffline = std::move(expectedOffline);
    return checkReaderConformance(kit);
}

} // namespace quor::lightroom_test
