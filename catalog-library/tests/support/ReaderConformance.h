#pragma once

// The reader conformance kit: what every reader's tests check on a loaded catalog, whatever its family.
// A reader passes when
// - every capability it declares answers: its lists, identifier sets and look-ups agree, and the
//   queries an interface leaves at "nothing" by default answer where the reader's own data says there
//   is something (a person a detected face names, a version's master, the keywords of a version);
// - every version's master resolves, every video version belongs to a video, every album, stack,
//   keyword and import-session member is an object the reader lists, and the walk up from an album,
//   project or folder finds each parent (listed, or answered by the reader's look-up) and ends;
// - its summary (getInfo) counts exactly what its lists hold, for the six counts a conversion takes as
//   its expected result: masters, versions, videos, video versions, albums and faces;
// - every master and video path is absolute, or lies in a master root folder or volume the reader
//   reports offline, or is one the family expects offline;
// - a cancelled read answers nothing (or throws the house's cancellation error) once the reader saw
//   the cancellation, a failed read keeps nothing, and a later read answers in full: the same objects
//   with the same answers as a fresh reader's.
//
// Each problem is one text, "[check] where: what", so that a test asserts the whole list empty and a
// planted fault is asserted by its text. The kit knows no family: what only a family knows (how to
// make its reads fail, which masters it expects offline) comes in through ReaderConformance.

#include "catalog-library/Catalogs/Model/CatalogHelper.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace quor::testing {

struct ReaderConformance {
    // Makes a fresh reader of the catalog under test and loads it. The kit asks for a new one for each
    // of its passes (the answers, the cancelled reads, the failed reads), since a reader may keep what
    // a full read gave it and a later failure would then go unseen.
    std::function<std::shared_ptr<CatalogHelper>()> loadReader;
    // Makes the later reads of a loaded reader fail (the source made unreadable, say) and undoes it.
    // Without them the failed-read pass is left out: a reader that reads everything at load has no
    // later read that can fail.
    std::function<void(CatalogHelper& reader)> breakSource;
    std::function<void(CatalogHelper& reader)> repairSource;
    // Masters and videos (by uuid) the family knows lie offline without the reader reporting it.
    std::set<std::string> expectedOffline;
};

// Every check above; the problems found, empty when the reader conforms.
std::vector<std::string> checkReaderConformance(const ReaderConformance& kit);

// The checks that need one loaded reader only (capabilities, members, summary, paths), for a reader
// whose reads cannot be repeated on a fresh one.
std::vector<std::string> checkReaderAnswers(CatalogHelper& reader,
                                            const std::set<std::string>& expectedOffline = {});

} // namespace quor::testing
