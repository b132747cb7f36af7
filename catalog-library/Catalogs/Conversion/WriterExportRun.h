#pragma once

// What the passes of one export share, whichever the writer: a writer keeps the state its passes
// hand each other in a struct deriving from WriterExportRun, made when the run starts, and gives its
// passes as functions of it (passesOver()).

#include "catalog-library/Catalogs/Conversion/CatalogCreator.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/CreatorRun.h"
#include "catalog-library/Catalogs/Conversion/Destination/RunDestination.h"
#include "catalog-library/QuorCatalogKit.h"
#include "core/Signposts/Signposts.h"

#include <initializer_list>
#include <memory>
#include <string_view>
#include <utility>

namespace quor {

class CatalogCreatorResult;

// The phases of a run, as begin and end marks for the performance tools.
class ExportIntervals {
public:
    explicit ExportIntervals(const void* owner)
        : _log(QuorCatalogKitModule::signpostLog()), _id(makeSignpostID(_log, owner)) {}
    void event(std::string_view name) const { signpostEvent(_log, name, _id); }
    void begin(std::string_view name) const { signpostBegin(_log, name, _id); }
    void end(std::string_view name) const { signpostEnd(_log, name, _id); }

private:
    const SignpostLog& _log;
    OpaqueSignpostID _id;
};

template <class Creator>
struct WriterExportRun {
    WriterExportRun(Creator& creator, CreatorRun& run)
        : creator(creator), run(run), coordinator(run.coordinator()), result(run.result()),
          options(creator.options()), source(run.coordinator().source().type()), intervals(&creator),
          destination(creator.destination()) {}

    Creator& creator;
    CreatorRun& run;
    ConversionCoordinator& coordinator;
    CatalogCreatorResult& result;
    const CatalogCreatorOptions& options;
    // The source's kind.
    const CatalogType source;
    const ExportIntervals intervals;
    // The run's destination: every folder and name the writer gives a copy or a folder comes from it.
    const std::shared_ptr<RunDestination> destination;

    // Files a task of the core phase.
    template <class Task>
    void file(Task task) {
        coordinator.add(std::move(task), CoordinatorTaskType::coreTask);
    }
    void publish(const CatalogCreationState& state) const { run.publish(state); }
};

// The passes, in order, each a function of the state `state` they share (kept alive by the passes).
template <class State>
CreatorPasses passesOver(const std::shared_ptr<State>& state,
                         std::initializer_list<std::pair<const char*, void (*)(State&)>> passes) {
    CreatorPasses made;
    made.reserve(passes.size());
    for (const auto& [name, body] : passes)
        made.push_back({name, [state, body = body](CreatorRun&) { body(*state); }});
    return made;
}

} // namespace quor
