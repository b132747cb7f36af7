#pragma once

// The writer fixture with a coordinator over a reader of the test's own, on which its tasks run as
// the database runner runs them (LuminarWriterFixture.h).

#include "catalog-library/tests/Families/Luminar/LuminarWriterFixture.h"

#include "catalog-library/Catalogs/Conversion/Destination/RunDestination.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarCatalogConstants.h"

#include "catalog-library/tests/support/LuminarCatalogInvariants.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace quor::testing {

// A reader whose projects answer as albums too.
struct LuminarTaskReader : FakeFullReader {
    std::shared_ptr<AlbumDefinition> projectAlbum(const std::string& projectId) override {
        for (const auto& project : _projects)
            if (project->uuid() == projectId)
                return project;
        return nullptr;
    }
};

class LuminarTaskTest : public LuminarWriterTest {
protected:
    ConversionCoordinator& source() {
        if (!_source) {
            _source = ConversionCoordinator::make(reader, creator);
            EXPECT_TRUE(readSource(_source));
        }
        return *_source;
    }

    TaskResultPtr runTask(GRDBDatabaseCoordinatorTask& t) { return runInFrame(t, source()); }
    TaskResultPtr runTask(GRDBDatabaseCoordinatorTask& t, ConversionCoordinator& on) {
        return runInFrame(t, on);
    }
    // The catalog's History folder and its resources, as the run's destination hands them out.
    DestinationFolder historyFolder() const {
        return creator->destination()->folder(*creator->pathURL() /
                                              LuminarCatalogWriterConstants::HISTORY_FOLDER_NAME);
    }
    DestinationFolder resourcesFolder() const {
        return creator->destination()->folder(*creator->pathURL() /
                                              LuminarCatalogWriterConstants::HISTORY_FOLDER_NAME /
                                              LuminarCatalogWriterConstants::RESOURCES_FOLDER_NAME);
    }
    void execute(const std::string& sql) {
        databases.main->inDatabase([&](Database& db) { db.execute(sql); });
    }
    std::vector<std::string> texts(const std::string& sql) {
        std::vector<std::string> out;
        databases.main->inDatabase([&](Database& db) {
            db.forEachRow(sql, {}, [&](const Row& row) { out.push_back(row.get<std::string>(0)); });
        });
        return out;
    }

    std::shared_ptr<LuminarTaskReader> reader = std::make_shared<LuminarTaskReader>();
    std::shared_ptr<ConversionCoordinator> _source;
};

} // namespace quor::testing
