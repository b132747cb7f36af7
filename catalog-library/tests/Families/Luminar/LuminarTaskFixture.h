#pragma once

// The writer fixture with a coordinator over a reader of the test's own, and a runner for any of the
// writer's database tasks: in a savepoint of the catalog's transaction, then its follow-ups on the
// migration database, as the database runner does (a thrown failure rolls the task's rows back).

#include "catalog-library/tests/Families/Luminar/LuminarWriterFixture.h"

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

    TaskResultPtr runTask(GRDBDatabaseCoordinatorTask& t) { return runTask(t, source()); }
    TaskResultPtr runTask(GRDBDatabaseCoordinatorTask& t, ConversionCoordinator& on) {
        TaskResultPtr result;
        databases.main->inDatabase([&](Database& db) {
            Transaction transaction(db, TransactionKind::deferred);
            {
                Savepoint savepoint(db);
                try {
                    result = t.run(db, *context, on);
                    if (result->success())
                        if (auto followUp = t.secondaryDatabaseTasks(on))
                            databases.secondary->inDatabase([&](Database& m) {
                                Transaction inner(m, TransactionKind::deferred);
                                for (auto& next : *followUp) {
                                    Savepoint s(m);
                                    std::dynamic_pointer_cast<GRDBDatabaseCoordinatorTask>(next)->run(
                                        m, *context, on);
                                    s.release();
                                }
                                inner.commit();
                            });
                    savepoint.release();
                } catch (const CatalogCreatorError& error) {
                    result = TaskResult::failure(t.description(), error.reason(), std::nullopt);
                }
            }
            transaction.commit();
        });
        return result;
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
