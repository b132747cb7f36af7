/*
 * Builds the errors and short text fragments that tell the user why a conversion will not or
 * cannot write into a place. Each error fills a localized sentence with paths, and some add a
 * kind, a detail and the system's number for callers to test. The cannotWrite overloads feed one
 * another: codes become numbers, numbers become reasons, and the text overload makes the sentence.
 * DestinationClaimError::unfinished takes the first matching case for an UnfinishedPlace, then
 * adds a note on cut files if there is one.
 */
#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaimTexts.h"

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Model/CatalogType.h"
#include "core/Localization/Localized.h"

#include <cstring>

namespace quor {

namespace fs = std::filesystem;
using unfinished_output::MarkerReading;
using unfinished_output::UnfinishedPlace;

namespace claim_texts {

// Matches against the untranslated descriptions, so the search does not hang on the language the
// program runs in. An empty result means that no kind matched, and callers must supply words of
// their own, as copiesLeft does with "another catalog".
std::string writerName(const std::string& fixedName) {
    // Ends the search for a place with no writer noted, so an empty name cannot match a kind.
    if (fixedName.empty())
        return {};
    for (const CatalogType type : catalog_type::knownCases())
        if (catalog_type::untranslatedDescription(type) == fixedName)
            return catalog_type::description(type);
    return {};
}

DestinationClaimError held(const fs::path& folder) {
    return DestinationClaimError(fillLocalizedFormat(
        localized("DestinationClaim.Error.Held",
                  "Error when another conversion is writing into the chosen folder. Takes 1 parameter: %@ "
                  "the folder",
                  "Another conversion is writing into %@ right now. Wait until it ends, or choose another "
                  "folder."),
        {folder.string()}));
}

// Kind::link lets a caller tell a link from other refusals without reading the text, which changes
// with the language. The cannotWrite overloads for error codes also end here.
DestinationClaimError link(const fs::path& link) {
    return DestinationClaimError(
        fillLocalizedFormat(
            localized(
                "DestinationClaim.Error.Link",
                "Error when a place of the conversion is reached through a symbolic link. Takes 1 "
                "parameter: %@ the link",
                "%@ is a link: a conversion makes its files only in folders of its own, never through a "
                "link, and leaves the link as it is. Choose another folder."),
            {link.string()}),
        DestinationClaimError::Kind::link);
}

// `why` lands in brackets in the middle of the sentence, so it should be a fragment without a
// capital or full stop, like those markerReadingText returns.
DestinationClaimError notMarker(const fs::path& marker, const std::string& why) {
    return DestinationClaimError(fillLocalizedFormat(
        localized("DestinationClaim.Error.NotAMarker",
                  "Error when a file or folder has the name of the marker of an unfinished conversion but "
                  "is none this program wrote. Takes 2 parameters: %@ its path, %@ what it is",
                  "%@ is not a file this program wrote (%@), so nothing of an unfinished conversion can be "
                  "told from it, and nothing in its folder is written. Choose another folder."),
        {marker.string(), why}));
}

// Three states have words of their own and the rest share the last text, which denies that the
// file is a marker. Ask only about a reading already found to be none.
std::string markerReadingText(const MarkerReading& reading) {
    switch (reading.state) {
    case MarkerReading::State::notRegular:
        return localized("DestinationClaim.Marker.NotRegular",
                         "What is at the marker's name: a folder, a link, a pipe or a device",
                         "a folder, a link, a pipe or a device");
    case MarkerReading::State::tooLarge:
        return localized("DestinationClaim.Marker.TooLarge", "What is at the marker's name: a large file",
                         "larger than any marker of a conversion");
    // Adds the reading's own reason after a colon: "Permission denied" gives "it cannot be read:
    // Permission denied".
    case MarkerReading::State::unreadable:
        return localized("DestinationClaim.Marker.Unreadable",
                         "What is at the marker's name: a file that cannot be read", "it cannot be read") +
               ": " + reading.reason;
    default:
        break;
    }
    return localized("DestinationClaim.Marker.Foreign", "What is at the marker's name: another file",
                     "its text is no marker of a conversion");
}

// Unlike notMarker, this takes the file for a real marker with unreadable lines, so it can offer a
// further way out: converting with the version that wrote it.
DestinationClaimError unreadMarker(const fs::path& marker) {
    return DestinationClaimError(fillLocalizedFormat(
        localized("DestinationClaim.Error.UnreadMarker",
                  "Error when the chosen folder holds the marker of a conversion that did not finish, with "
                  "lines this version cannot read (a later version's, or damaged). Takes 1 parameter: %@ "
                  "the marker",
                  "%@ marks what a conversion that did not finish left in its folder, in lines this version "
                  "of the program cannot read: nothing in that folder is written or removed. Choose another "
                  "folder, or convert with the version that wrote it."),
        {marker.string()}));
}

// The sentence names the side file first and the database second, the reverse of the parameters,
// so the list of values must keep its order. The detail holds the side file's path alone.
DestinationClaimError sideFileTaken(const fs::path& database, const fs::path& side) {
    return DestinationClaimError(
        fillLocalizedFormat(
            localized("DestinationClaim.Error.SideFileTaken",
                      "Error when a file of another catalog lies where the database the conversion writes "
                      "keeps its journal. Takes 2 parameters: %@ the file there, %@ the database",
                      "%@ is not this conversion's: the database it writes, %@, would take that file for its "
                      "own journal, so it is neither opened nor written there, and the file is left as it "
                      "is. Choose another name or another folder."),
            {side.string(), database.string()}),
        DestinationClaimError::Kind::refused, side.string());
}

DestinationClaimError earlierMarker(const fs::path& marker) {
    return DestinationClaimError(fillLocalizedFormat(
        localized("DestinationClaim.Error.EarlierMarker",
                  "Error when the chosen folder holds the marker an early version of the program wrote for "
                  "a conversion that did not finish. Takes 1 parameter: %@ the marker",
                  "%@ marks what a conversion that did not finish left in its folder, in the form of an "
                  "earlier version: nothing in that folder is written or removed. Choose another folder."),
        {marker.string()}));
}

// Shares Kind::taken with catalogPlaceTaken, so a test of the kind covers both; the detail is the
// bare path of what is in the way.
DestinationClaimError taken(const fs::path& folder) {
    return DestinationClaimError(
        fillLocalizedFormat(localized("DestinationClaim.Error.Taken",
                                      "Error when a folder the conversion makes new is already there. "
                                      "Takes 1 parameter: %@ the folder",
                                      "%@ is already there: the conversion makes this folder new, and "
                                      "leaves what is there as it is. Choose another folder."),
                            {folder.string()}),
        DestinationClaimError::Kind::taken, folder.string());
}

DestinationClaimError catalogPlaceTaken(const fs::path& place) {
    return DestinationClaimError(
        fillLocalizedFormat(localized("DestinationClaim.Error.CatalogPlaceTaken",
                                      "Error when a file or folder of the catalog the conversion makes new "
                                      "is already there. Takes 1 parameter: %@ the place",
                                      "%@ is already there: the conversion makes the catalog's files new, "
                                      "and leaves what is there as it is. Choose another name for the "
                                      "catalog, or another folder."),
                            {place.string()}),
        DestinationClaimError::Kind::taken, place.string());
}

// The folder held other things before the copies came, so the text never advises removing it. An
// empty or unknown place.writer is allowed and reads as "another catalog".
DestinationClaimError copiesLeft(const UnfinishedPlace& place) {
    // Must come first: copies of a run still going are not leftovers, and the user only has to
    // wait.
    if (place.running)
        return held(place.path);
    const std::string writer = writerName(place.writer);
    return DestinationClaimError(fillLocalizedFormat(
        localized("DestinationClaim.Error.UnfinishedCopies",
                  "Error when a folder the conversion copies into holds copies a conversion that did not "
                  "finish made among what was there. Takes 3 parameters: %@ the folder, %@ the kind of "
                  "catalog, %@ the hidden file that lists the copies",
                  "%@ holds copies an unfinished conversion into %@ made among what was already there, "
                  "listed in %@: nothing in it is written or removed, and a folder reader passes over "
                  "them. Choose another folder."),
        {place.path.string(),
         writer.empty() ? localized("DestinationClaim.Error.UnknownKind",
                                    "The kind of catalog a conversion that did not finish was writing, "
                                    "when it is not known",
                                    "another catalog")
                        : writer,
         place.listedBy.string()}));
}

// Here the conversion ended and only its list is in the way, so the text may tell the user to
// remove that file, which copiesLeft does not.
DestinationClaimError copiesListEnded(const fs::path& list) {
    return DestinationClaimError(fillLocalizedFormat(
        localized("DestinationClaim.Error.CopiesListEnded",
                  "Error when a folder the conversion copies into holds the list of copies of a "
                  "conversion that ended, which says nothing any more. Takes 1 parameter: %@ the list",
                  "%@ lists what a conversion copied into its folder, and says nothing any more: that "
                  "conversion ended. Remove that file, or choose another folder."),
        {list.string()}));
}

// `error` is an errno value. Its text appears in the sentence and again in the detail, after the
// folder and a colon, and the number is handed on for callers to test.
DestinationClaimError cannotLock(const fs::path& folder, int error) {
    return DestinationClaimError(
        fillLocalizedFormat(
            localized("DestinationClaim.Error.CannotLock",
                      "Error when the marker that keeps a second conversion out of the chosen folder cannot "
                      "be locked, as on a disk that locks no files. Takes 2 parameters: %@ the folder, %@ "
                      "the system's reason",
                      "%@ cannot be held for this conversion: the disk it lies on does not lock files "
                      "(%@), so another conversion could write into it at the same time. Choose a folder "
                      "on another disk."),
            {folder.string(), std::strerror(error)}),
        DestinationClaimError::Kind::refused, folder.string() + ": " + std::strerror(error), error);
}

// A fragment and not an error, fit to follow the colon in the sentence of cannotWrite.
std::string runEnded() {
    return localized("DestinationClaim.Error.Over",
                     "Why nothing more can be made in a conversion's destination: its run ended",
                     "the conversion writing there has ended");
}

// The overload the others build on, links aside. The detail repeats path and reason without the
// localized words around them. It passes no system number, so an overload that knows one makes the
// error again from these parts.
DestinationClaimError cannotWrite(const fs::path& path, const std::string& why) {
    return DestinationClaimError(
        fillLocalizedFormat(localized("DestinationClaim.Error.CannotWrite",
                                      "Error when the destination cannot be written. "
                                      "Takes 2 parameters: %@ the path, %@ the "
                                      "system's reason",
                                      "%@ cannot be written: %@"),
                            {path.string(), why}),
        DestinationClaimError::Kind::cannotMake, path.string() + ": " + why);
}

DestinationClaimError cannotWrite(const fs::path& path, int error) {
    const std::string why = destination_files::reasonOf(error);
    auto failure = cannotWrite(path, why);
    return DestinationClaimError(failure.what(), DestinationClaimError::Kind::cannotMake, failure.detail(),
                                 error);
}

DestinationClaimError cannotWrite(const fs::path& path, const std::error_code& error) {
    // Tested before the category, because this code is also one of the system's numbers and would
    // otherwise be told as a plain write failure. Opening a link with O_NOFOLLOW fails this way.
    if (error == std::errc::too_many_symbolic_link_levels)
        return link(path);
    // Only in these two categories is the value an errno; in another one the same number can mean
    // something else.
    if (error.category() == std::generic_category() || error.category() == std::system_category())
        return cannotWrite(path, error.value());
    return cannotWrite(path, error.message());
}

// Hands the claimed folder only the last part of the path, since a disk's rules on names apply to
// a single name: for /out/a:b.txt that is "a:b.txt".
DestinationClaimError cannotWrite(const fs::path& path, int error, const ClaimedFolder& claimed) {
    auto failure = cannotWrite(path, claimed.reasonOf(error, path.filename().string()));
    return DestinationClaimError(failure.what(), DestinationClaimError::Kind::cannotMake, failure.detail(),
                                 error);
}

DestinationClaimError cannotWrite(const fs::path& path, const std::error_code& error,
                                  const ClaimedFolder& claimed) {
    if (error == std::errc::too_many_symbolic_link_levels)
        return link(path);
    if (error.category() == std::generic_category() || error.category() == std::system_category())
        return cannotWrite(path, error.value(), claimed);
    // A code from another category carries no errno for the claimed folder to explain, so its own
    // message is used.
    return cannotWrite(path, error.message());
}

// Reports a failure that came after the output was complete, so the text must first say that the
// output is whole. Both folders are also passed as paths, apart from the sentence.
UnconfirmedFinishError endNotConfirmed(const fs::path& output, const fs::path& folder,
                                       const std::error_code& error) {
    const bool systems =
        error.category() == std::generic_category() || error.category() == std::system_category();
    const std::string why = systems ? destination_files::reasonOf(error.value()) : error.message();
    // 0 means no system number: a value from another category must not pass for an errno.
    return UnconfirmedFinishError(
        fillLocalizedFormat(
            localized("DestinationClaim.Error.EndNotConfirmed",
                      "Failure of a conversion whose output is whole and finished, when the disk did not "
                      "confirm the removal of the conversion's hidden files after it. Takes 3 parameters: "
                      "%@ the folder of the output, %@ the folder whose flush failed, %@ the system's reason",
                      "What the conversion wrote is whole, in %@, but the disk did not confirm the end of "
                      "the conversion's own bookkeeping: the removal of its hidden files from %@ could not "
                      "be written to the disk (%@). If the disk is unplugged without being ejected, the "
                      "output may then read as an unfinished conversion's. Eject the disk properly before "
                      "unplugging it, or run the conversion again into another folder."),
            {output.string(), folder.string(), why}),
        output, folder, systems ? error.value() : 0);
}

} // namespace claim_texts

namespace {

// Declared ahead because the member function below calls it before its definition; both unnamed
// namespaces are one within this source file.
DestinationClaimError unfinishedWithoutNote(const UnfinishedPlace& place);

} // namespace

DestinationClaimError DestinationClaimError::unfinished(const UnfinishedPlace& place) {
    DestinationClaimError error = unfinishedWithoutNote(place);
    // Files of a running conversion are still being written, so none is called cut and the note is
    // not asked for.
    const std::string note = place.running ? std::string() : unfinished_output::cutFilesNote(place);
    if (note.empty())
        return error;
    // A longer message needs a new error. Kind, detail and system number are carried over, so what
    // callers decide by them does not depend on the note.
    return DestinationClaimError(error.what() + note, error.kind(), error.detail(), error.systemError());
}

namespace {

// Each test relies on those above it having failed, so their order is part of the meaning: a
// running conversion first, then places of doubtful origin, then what is known of an unfinished
// one. Only the text for itsOwn and the last two advise removing the place.
DestinationClaimError unfinishedWithoutNote(const UnfinishedPlace& place) {
    using Made = UnfinishedPlace::Made;
    if (place.running)
        return claim_texts::held(place.path);
    // The file names no conversion, so there is no kind to show, and it may be the user's own:
    // hence the advice to rename it.
    if (place.namesNoRun)
        return DestinationClaimError(fillLocalizedFormat(
            localized("DestinationClaim.Error.UnnamedStamp",
                      "Error when a place the conversion needs holds a file of the name of a conversion's "
                      "stamp that names no conversion. Takes 2 parameters: %@ the place, %@ the file",
                      "%@ holds %@, which names no conversion: it may be what is left of a conversion a "
                      "kill or a power cut stopped, or a file of that name of someone else's. Nothing in "
                      "it is written or removed. If that file is yours, give it another name, or choose "
                      "another folder."),
            {place.path.string(), place.listedBy.string()}));
    // `unknown` counts as `no`: what cannot be shown to be the conversion's is treated as the
    // user's. Either value ends the chain before the later fields are looked at.
    if (place.made == Made::no || place.made == Made::unknown)
        return DestinationClaimError(fillLocalizedFormat(
            localized("DestinationClaim.Error.UnfinishedNotMade",
                      "Error when a place the conversion needs is listed as a place of a conversion that "
                      "did not finish, but what is there may not be what that conversion made (the user's "
                      "own, put back). Takes 2 parameters: %@ the place, %@ the hidden file that lists it",
                      "%@ is listed in %@ as a place of a conversion that did not finish, but what is there "
                      "now may not be what that conversion made, and may be yours: nothing there is written "
                      "or removed. Choose another folder."),
            {place.path.string(), place.listedBy.string()}));
    // Kept apart from `kind`, which always has words to show, because an empty `writer` chooses
    // the text near the end.
    const std::string writer = claim_texts::writerName(place.writer);
    const std::string kind =
        writer.empty() ? localized("DestinationClaim.Error.UnknownKind",
                                   "The kind of catalog a conversion that did not finish was writing, when "
                                   "it is not known",
                                   "another catalog")
                       : writer;
    // Stands before the itsOwn test, so a copied folder does not get the advice to remove it.
    if (place.copied)
        return DestinationClaimError(fillLocalizedFormat(
            localized("DestinationClaim.Error.UnfinishedCopy",
                      "Error when a place the conversion needs holds a copy of a folder a conversion that "
                      "did not finish was writing. Takes 2 parameters: %@ the place, %@ the kind of catalog",
                      "%@ holds what an unfinished conversion into %@ left there, copied, perhaps while it "
                      "was still being written: nothing in it is written or removed. Choose another folder."),
            {place.path.string(), kind}));
    // Also ahead of itsOwn: this may be part of a finished output that was moved, so removal must
    // not be advised.
    if (place.claimedFolderLost)
        return DestinationClaimError(fillLocalizedFormat(
            localized("DestinationClaim.Error.UnfinishedLost",
                      "Error when a place the conversion needs holds a folder a conversion made whose own "
                      "folder cannot be found any more. Takes 2 parameters: %@ the place, %@ the kind of "
                      "catalog",
                      "%@ holds what a conversion into %@ made, and the folder it wrote into cannot be found "
                      "where it was: this may be part of an unfinished output, or of a finished one that was "
                      "moved apart. Nothing in it is written or removed. Choose another folder."),
            {place.path.string(), kind}));
    // Everything in the folder is accounted for here, each file as it was left, so the text may
    // allow its removal.
    if (place.made == Made::itsOwn)
        return DestinationClaimError(fillLocalizedFormat(
            localized(
                "DestinationClaim.Error.UnfinishedOnlyItsOwn",
                "Error when a place the conversion needs is a folder a conversion that did not "
                "finish made, which holds only what that conversion made there, each file as it was "
                "left. Takes 2 parameters: %@ the place, %@ the kind of catalog",
                "%@ holds what an unfinished conversion into %@ left there, and only what it made there, "
                "each file as it left it: it may be removed. Nothing in it is written or removed. "
                "Remove it, or choose another folder."),
            {place.path.string(), kind}));
    // Must stay above the plain `folder` test, which would catch this case too. The entry is
    // joined to the place: for /out, notes.txt and a count of 3 the text says "/out/notes.txt, of
    // 3 in all".
    if (place.made == Made::folder && !place.unvouched.empty())
        return DestinationClaimError(fillLocalizedFormat(
            localized("DestinationClaim.Error.UnfinishedUnvouched",
                      "Error when a place the conversion needs is a folder a conversion that did not "
                      "finish made, which holds entries that conversion's records do not show as made and "
                      "left by it. Takes 4 parameters: %@ the place, %@ the kind of catalog, %@ the first "
                      "such entry, %@ how many there are",
                      "%@ holds what an unfinished conversion into %@ left there, and what that conversion "
                      "did not leave as it is now (put there or changed since, or not written down by it), "
                      "which may be yours: %@, of %@ in all. Nothing in it is written or removed. Choose "
                      "another folder."),
            {place.path.string(), kind, (place.path / place.unvouched).string(),
             std::to_string(place.unvouchedCount)}));
    // No entry can be named here, so the text speaks only of what may have been added.
    if (place.made == Made::folder)
        return DestinationClaimError(fillLocalizedFormat(
            localized(
                "DestinationClaim.Error.UnfinishedFolder",
                "Error when a place the conversion needs is a folder a conversion that did not finish "
                "made, which may hold what was put into it since. Takes 2 parameters: %@ the place, %@ "
                "the kind of catalog",
                "%@ holds what an unfinished conversion into %@ left there, and perhaps what was put "
                "into it since, which may be yours: nothing in it is written or removed. Choose another "
                "folder."),
            {place.path.string(), kind}));
    // Reached only when `made` is none of no, unknown, itsOwn and folder. Tests `writer` and not
    // `kind`, so an unknown kind is left out of the sentence and not shown as "another catalog".
    if (writer.empty())
        return DestinationClaimError(fillLocalizedFormat(
            localized("DestinationClaim.Error.Unfinished",
                      "Error when a place the conversion needs holds what a conversion that did not finish "
                      "left, and nothing else. Takes 1 parameter: %@ the place",
                      "%@ holds what a conversion that did not finish left there. Remove it, or choose "
                      "another folder."),
            {place.path.string()}));
    return DestinationClaimError(fillLocalizedFormat(
        localized("DestinationClaim.Error.UnfinishedOfWriter",
                  "Error when a place the conversion needs holds what a conversion into another kind of "
                  "catalog left unfinished, and nothing else. Takes 2 parameters: %@ the place, %@ the kind "
                  "of catalog",
                  "%@ holds what an unfinished conversion into %@ left there. Remove it, or choose another "
                  "folder."),
        {place.path.string(), writer}));
}

} // namespace

// For callers that know only a place and its writer. The other fields keep the values a new
// UnfinishedPlace starts with, and those choose the case in unfinishedWithoutNote, so changing
// these defaults can change the text.
DestinationClaimError DestinationClaimError::unfinished(const fs::path& place, const std::string& writer) {
    UnfinishedPlace unfinished;
    unfinished.path = place;
    unfinished.writer = writer;
    return DestinationClaimError::unfinished(unfinished);
}

} // namespace quor
