/*
 * Asks a catalog what changed since a reference date and turns its answers into identifier sets.
 * The getters share one path: return the stored answer, or else ask the catalog, log a failure,
 * settle a rough answer where there is one, and store the result. The getters for masters in
 * albums build on the album getters, so reading one of them also computes and stores the album
 * answer. Catalog, reference date and snapshot must be in place before the first read, because
 * changing them later does not discard answers already stored.
 */
#include "catalog-library/Catalogs/ReaderBase/CatalogIncrementalChange.h"

#include "catalog-library/CatalogLog.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>

namespace quor {

namespace {

// The algorithm needs both ranges sorted in the same order, so IdentifierSet has to remain an
// ordered set. For example, {a, b, c} minus {b, d} is {a, c}.
IdentifierSet minus(const IdentifierSet& a, const IdentifierSet& b) {
    IdentifierSet result;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(result, result.end()));
    return result;
}

// Relies on sorted input like minus(); {a, b, c} and {b, d} give {b}.
IdentifierSet intersected(const IdentifierSet& a, const IdentifierSet& b) {
    IdentifierSet result;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::inserter(result, result.end()));
    return result;
}

// An absent set reads "none" and an empty one gives empty text, so the description tells "not
// known" from "nothing changed".
std::string joinedOrNone(const std::optional<IdentifierSet>& set) {
    return set ? fmt::format("{}", fmt::join(*set, ",")) : std::string("none");
}

// The standard text form of a set of texts: ["a", "b"].
std::string setTextOrNone(const std::optional<IdentifierSet>& set) {
    // Here an empty set gives [], again distinct from an absent one.
    if (!set)
        return "none";
    std::string text = "[";
    bool first = true;
    for (const auto& id : *set) {
        if (!first)
            text += ", ";
        first = false;
        text += '"' + id + '"';
    }
    return text + "]";
}

} // namespace

// The creation time becomes the end of the measured period. Nothing is asked of the catalog yet,
// but computing an answer later needs a non-null one.
CatalogIncrementalChange::CatalogIncrementalChange(
    std::shared_ptr<CatalogHelperChangeComparable> catalog, Date since, FingerprintRef fingerprint,
    std::shared_ptr<const CatalogEntitiesSnapshot> entitiesSnapshot)
    : _date(Date::now()), _referenceDate(since), _catalog(std::move(catalog)),
      _fingerprint(std::move(fingerprint)), _entitiesSnapshot(std::move(entitiesSnapshot)) {}

// The catalog name follows the given text directly, so callers end that text with a space.
void CatalogIncrementalChange::logFailure(const char* what, const std::exception& error) const {
    QUOR_CATALOG_LOG(LogLevel::error, "CatalogIncrementalChange", "{}{} [{}] because of error: {}", what,
                     _catalog->getCatalogName(), catalog_type::description(_catalog->getCatalogType()),
                     error.what());
}

const std::optional<IdentifierSet>& CatalogIncrementalChange::addedMasters() {
    if (!_addedMasters.computed) {
        std::optional<IdentifierSet> value;
        try {
            value = _catalog->addedMasters(_referenceDate, _fingerprint);
        } catch (const std::exception& error) {
            logFailure("Failed to compute added masters for ", error);
        }
        // Reached after a failure as well, when the value is still absent; a catalog that throws
        // is therefore asked, and its failure logged, only once.
        _addedMasters.set(std::move(value));
    }
    return _addedMasters.value;
}

const std::optional<IdentifierSet>& CatalogIncrementalChange::deletedMasters() {
    if (!_deletedMasters.computed) {
        std::optional<ChangedEntities> answer;
        bool failed = false;
        try {
            answer = _catalog->deletedMasters(_referenceDate, _fingerprint);
        } catch (const std::exception& error) {
            logFailure("Failed to compute deleted masters for ", error);
            failed = true;
        }
        // Settling happens outside the try block. An exception from reading the catalog's present
        // identifiers goes to the caller, nothing is stored, and the next read asks again.
        _deletedMasters.set(failed ? std::nullopt : settle(Question::deletedMasters, answer));
    }
    return _deletedMasters.value;
}

const std::optional<IdentifierSet>& CatalogIncrementalChange::deletedVersions() {
    if (!_deletedVersions.computed) {
        std::optional<IdentifierSet> value;
        try {
            // This question takes the date alone, without the fingerprint, and its answer is
            // already a plain set, so it needs no settling.
            value = _catalog->deletedVersions(_referenceDate);
        } catch (const std::exception& error) {
            logFailure("Failed to compute deleted versions for ", error);
        }
        _deletedVersions.set(std::move(value));
    }
    return _deletedVersions.value;
}

const std::optional<IdentifierSet>& CatalogIncrementalChange::mastersWithModifiedVersions() {
    if (!_mastersWithModifiedVersions.computed) {
        std::optional<IdentifierSet> value;
        try {
            // The answer holds identifiers of masters, not of the versions that were modified.
            value = _catalog->mastersWithModifiedVersions(_referenceDate, _fingerprint);
        } catch (const std::exception& error) {
            logFailure("Failed to compute masters with modified versions for ", error);
        }
        _mastersWithModifiedVersions.set(std::move(value));
    }
    return _mastersWithModifiedVersions.value;
}

const std::optional<IdentifierSet>& CatalogIncrementalChange::addedAlbums() {
    if (!_addedAlbums.computed) {
        std::optional<ChangedEntities> answer;
        bool failed = false;
        try {
            answer = _catalog->addedAlbums(_referenceDate, _fingerprint);
        } catch (const std::exception& error) {
            logFailure("Failed to compute added albums for ", error);
            failed = true;
        }
        // Settled as an arrival, so apart from an exact answer, only albums the catalog has now
        // can appear in the result.
        _addedAlbums.set(failed ? std::nullopt : settle(Question::addedAlbums, answer));
    }
    return _addedAlbums.value;
}

const std::optional<IdentifierSet>& CatalogIncrementalChange::modifiedAlbums() {
    if (!_modifiedAlbums.computed) {
        std::optional<ChangedEntities> answer;
        bool failed = false;
        try {
            answer = _catalog->modifiedAlbums(_referenceDate, _fingerprint);
        } catch (const std::exception& error) {
            logFailure("Failed to compute modified albums for ", error);
            failed = true;
        }
        // Settled against the albums present now, like added ones, but a bare "something changed"
        // answer stays absent here.
        _modifiedAlbums.set(failed ? std::nullopt : settle(Question::modifiedAlbums, answer));
    }
    return _modifiedAlbums.value;
}

const std::optional<IdentifierSet>& CatalogIncrementalChange::deletedAlbums() {
    if (!_deletedAlbums.computed) {
        std::optional<ChangedEntities> answer;
        bool failed = false;
        try {
            answer = _catalog->deletedAlbums(_referenceDate, _fingerprint);
        } catch (const std::exception& error) {
            logFailure("Failed to compute deleted albums for ", error);
            failed = true;
        }
        // Settled as a deletion: apart from an exact answer, the result comes from albums that are
        // missing now or were in the snapshot.
        _deletedAlbums.set(failed ? std::nullopt : settle(Question::deletedAlbums, answer));
    }
    return _deletedAlbums.value;
}

bool CatalogIncrementalChange::hasModifiedStructure() {
    if (!_hasModifiedStructure.computed) {
        // Starts as true so that a failure counts as a change; with false, a caller could skip a
        // structure that was never checked.
        bool value = true;
        try {
            value = _catalog->hasModifiedStructure(_referenceDate, _fingerprint);
        } catch (const std::exception& error) {
            logFailure("Failed to compute structure modification for ", error);
        }
        _hasModifiedStructure.set(value);
    }
    return _hasModifiedStructure.value;
}

const std::optional<IdentifierSet>& CatalogIncrementalChange::mastersInAddedAlbums() {
    // Goes through the virtual getter, so an override or an assigned album set is used. Albums
    // assigned after this point do not alter the stored result.
    if (!_mastersInAddedAlbums.computed)
        _mastersInAddedAlbums.set(mastersInAlbums(addedAlbums()));
    return _mastersInAddedAlbums.value;
}

const std::optional<IdentifierSet>& CatalogIncrementalChange::mastersInModifiedAlbums() {
    if (!_mastersInModifiedAlbums.computed)
        _mastersInModifiedAlbums.set(mastersInAlbums(modifiedAlbums()));
    return _mastersInModifiedAlbums.value;
}

// Turns a rough answer into a definite set, or into nothing when the data to do so is lacking. An
// absent result means "unknown" and must not be read as an empty set.
std::optional<IdentifierSet> CatalogIncrementalChange::settle(Question question,
                                                              const std::optional<ChangedEntities>& answer) {
    if (!answer)
        return std::nullopt;
    const bool aboutMasters = question == Question::deletedMasters;
    // A lambda, so that the catalog's identifiers are read only for the kinds that need them. It
    // gives nothing when the catalog does not offer masters or albums.
    auto present = [&]() -> std::optional<IdentifierSet> {
        if (aboutMasters) {
            auto reader = std::dynamic_pointer_cast<HasMasters>(_catalog);
            return reader ? std::optional<IdentifierSet>(reader->masterIds()) : std::nullopt;
        }
        auto reader = std::dynamic_pointer_cast<HasAlbums>(_catalog);
        return reader ? std::optional<IdentifierSet>(reader->albumIds()) : std::nullopt;
    };
    // The earlier state comes only from the snapshot, which is optional; without one, the branches
    // that need it end in an absent answer.
    auto earlier = [&]() -> std::optional<IdentifierSet> {
        if (!_entitiesSnapshot)
            return std::nullopt;
        return aboutMasters ? _entitiesSnapshot->masterIds() : _entitiesSnapshot->albumIds();
    };
    const IdentifierSet& s = answer->identifiers;
    const bool deletion = question == Question::deletedMasters || question == Question::deletedAlbums;

    switch (answer->kind) {
    case ChangedEntities::Kind::exact:
        return s;
    // The identifiers are candidates, checked against what exists now. With candidates {a, b, c}
    // and {b, d} present, a deletion gives {a, c}, and an addition or modification gives {b}.
    case ChangedEntities::Kind::some: {
        auto now = present();
        if (!now)
            return std::nullopt;
        return deletion ? minus(s, *now) : intersected(s, *now);
    }
    // The identifiers are the ones not affected, so the result is everything else. Deleted items
    // can no longer be found in the catalog, so they are sought in the snapshot: {a, b, c} before
    // and {b, c} unaffected gives {a}. Other questions start from the present set.
    case ChangedEntities::Kind::notIn: {
        if (deletion) {
            auto before = earlier();
            return before ? std::optional<IdentifierSet>(minus(*before, s)) : std::nullopt;
        }
        auto now = present();
        return now ? std::optional<IdentifierSet>(minus(*now, s)) : std::nullopt;
    }
    case ChangedEntities::Kind::someUnknown: {
        // Comparing identifiers shows what came and went, but not whether an album that stayed has
        // changed, so there is no answer to derive.
        if (question == Question::modifiedAlbums)
            return std::nullopt;
        auto before = earlier();
        if (!before)
            return std::nullopt;
        auto now = present();
        if (!now)
            return std::nullopt;
        // With {a, b} before and {b, c} now, the deleted set is {a} and the added set {c}.
        return deletion ? minus(*before, *now) : minus(*now, *before);
    }
    }
    // Reached only for a kind the switch does not handle, since each case above returns.
    return std::nullopt;
}

std::optional<IdentifierSet>
CatalogIncrementalChange::mastersInAlbums(const std::optional<IdentifierSet>& albums) {
    if (!albums)
        return std::nullopt;
    auto reader = std::dynamic_pointer_cast<HasAlbums>(_catalog);
    if (!reader)
        return std::nullopt;
    // A set, so a version that sits in several albums is passed on once.
    IdentifierSet versions;
    for (const auto& id : *albums) {
        // Albums the catalog does not return are skipped and do not make the whole answer absent.
        if (auto album = reader->album(id)) {
            // Held in a local so that both iterators below come from the same container, even if
            // the call returns a new one each time.
            auto ids = album->versionUuids();
            versions.insert(ids.begin(), ids.end());
        }
    }
    return _catalog->mastersForVersions(versions);
}

// Not const, because it fills the stored answers: printing an object that has not been read yet
// puts the questions to the catalog. Deleted versions and the masters in added or modified albums
// are left out.
std::string CatalogIncrementalChange::description() {
    std::string text = "CatalogIncrementalChange\n------------------------\n";
    text += "Measuring change between " + _referenceDate.iso8601() + " and " + _date.iso8601() + "\n";
    text += std::string("Has modified structure: ") + (hasModifiedStructure() ? "true" : "false") + "\n";
    text += "Added masters: " + joinedOrNone(addedMasters()) + "\n";
    text += "Deleted masters: " + joinedOrNone(deletedMasters()) + "\n";
    text += "Masters with modified versions: " + joinedOrNone(mastersWithModifiedVersions()) + "\n";
    text += "Added albums: " + setTextOrNone(addedAlbums()) + "\n";
    text += "Modified albums: " + setTextOrNone(modifiedAlbums()) + "\n";
    text += "Deleted albums: " + setTextOrNone(deletedAlbums());
    return text;
}

} // namespace quor
