#include "catalog-library/Catalogs/Conversion/CatalogCreator.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/PhaseRunnerSupport.h"
#include "catalog-library/Catalogs/Model/CatalogFamily.h"
#include "catalog-library/Catalogs/Model/CatalogInfo.h"
#include "database/Database.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

namespace quor {

Observable<CatalogCreationState>
CatalogCreator::exportWithCoordinator(const std::shared_ptr<ConversionCoordinator>& coordinator,
                                      CatalogCreatorCompletionHandler completionHandler) {
    const std::optional<CatalogInfo> info = coordinator && coordinator->reader()
                                                ? std::optional<CatalogInfo>(coordinator->reader()->getInfo())
                                                : std::nullopt;
    auto logger = catalogLogger();
    if (info && info->photoCount && info->videoCount && logger && logger->isEnabledFor(LogLevel::info)) {
        const std::string hyphens(81, '-');
        const auto& photos = *info->photoCount;
        const auto& videos = *info->videoCount;
        QUOR_CATALOG_LOG(LogLevel::info, "export(withCoordinator:completionHandler:)",
                         "\n{}\nTheoretical master count: {}\nTheoretical version count: {}\n"
                         "Theoretical video count: {}\nTheoretical video version count: {}\n"
                         "Theoretical album count: {}\n{}\n{}\n{}",
                         hyphens, photos.rawMasterCount + photos.jpegMasterCount + photos.otherMasterCount,
                         photos.versionCount,
                         videos.supportedVideoCount + videos.unsupportedVideoCount + videos.otherVideoCount,
                         videos.versionCount, info->albumCount, hyphens, coordinator->readableCountSummary(),
                         hyphens);
    }
    // The stream holds the coordinator (which holds this creator) for as long as it exists.
    std::shared_ptr<ConversionCoordinator> strongCoordinator = coordinator;
    return Observable<CatalogCreationState>::create(
        [this, strongCoordinator, completionHandler](const Observer<CatalogCreationState>& observer) {
            // A writer that throws out of its export (a reader query failing half-way, say) still ends
            // the stream, so the conversion screen never waits for an end that does not come; a stream
            // the writer already ended ignores this second end.
            try {
                doExport(*strongCoordinator, completionHandler, observer);
            } catch (const CatalogCreatorError& error) {
                QUOR_CATALOG_LOG(LogLevel::error, "export(withCoordinator:completionHandler:)",
                                 "The export stopped because of error {}", error.errorDescription());
                observer.onError(std::current_exception());
            } catch (...) {
                const std::string description = phase_runner::localizedDescription(std::current_exception());
                QUOR_CATALOG_LOG(LogLevel::error, "export(withCoordinator:completionHandler:)",
                                 "The export stopped because of error {}", description);
                observer.onError(
                    std::make_exception_ptr(CatalogCreatorError::cannotRunCreationSequence(description)));
            }
            return Disposable::empty();
        });
}

const CatalogCreatorConstraintsHelper& CatalogCreatorConstraintsHelper::shared() {
    static const CatalogCreatorConstraintsHelper instance;
    return instance;
}

std::optional<CatalogCreatorConstraints>
CatalogCreatorConstraintsHelper::constraints(CatalogType destination) const {
    const auto& bits = catalog_families::of(destination).constraints;
    if (!bits)
        return std::nullopt;
    return CatalogCreatorConstraints(*bits);
}

Expected<std::shared_ptr<CatalogCreator>, CatalogCreatorError>
makeCatalogCreator(const CatalogCreatorOptions& options) {
    const auto& row = catalog_families::of(options.catalogType);
    if (!row.creator)
        return Unexpected(CatalogCreatorError::invalidParameter(
            fmt::format("No writer exists for {}.", catalog_type::untranslatedDescription(row.type))));
    return row.creator(options);
}

std::optional<LibraryStructureExportType> library_structure_export_type::fromRawValue(std::int64_t rawValue) {
    if (rawValue == 0)
        return LibraryStructureExportType::SameAsOriginal;
    if (rawValue == 1)
        return LibraryStructureExportType::SeparateAlbumsAndProjects;
    return std::nullopt;
}

std::string_view library_structure_export_type::label(LibraryStructureExportType type) {
    return type == LibraryStructureExportType::SameAsOriginal ? "same as original"
                                                              : "separate albums and projects";
}

std::optional<SQLJournalMode> setJournalMode(SQLJournalMode mode, Database& db) {
    // The mode name is one of five fixed words, never outside text.
    const std::string sql = "PRAGMA journal_mode=" + std::string(toString(mode));
    std::optional<std::string> answer;
    try {
        answer = db.fetchValue<std::string>(sql);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!answer)
        return std::nullopt;
    std::string upper = *answer;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return std::toupper(c); });
    for (SQLJournalMode candidate : {SQLJournalMode::WAL, SQLJournalMode::DELETE, SQLJournalMode::OFF,
                                     SQLJournalMode::TRUNCATE, SQLJournalMode::PERSIST}) {
        if (toString(candidate) == upper)
            return candidate;
    }
    return std::nullopt;
}

} // namespace quor
