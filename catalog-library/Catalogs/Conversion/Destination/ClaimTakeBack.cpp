/*
 * Turns what a take-back kept of a run's output into sentences for the user. clear() empties the
 * lists and the failure text; lines() only reads them and builds its answer anew at each call, so
 * it can be asked repeatedly with the same result. Inside it, one helper shortens a list of paths
 * and another sets a count and those names into a localized sentence. Nothing here reads the disk
 * or takes a lock: the caller holds the claim's.
 */
#include "catalog-library/Catalogs/Conversion/Destination/ClaimTakeBack.h"

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "core/Localization/Localized.h"

namespace quor {

namespace fs = std::filesystem;

void KeptOutput::clear() {
    changed.clear();
    failure.clear();
    moved.clear();
    replaced.clear();
    sideFiles.clear();
}

// The lines come in the order of the blocks below, whatever order the fields were filled in. An
// empty field adds no line.
std::vector<std::string> KeptOutput::lines() const {
    // A few names, then how many more: the log has them all.
    const auto named = [](const std::vector<fs::path>& paths) {
        std::string names;
        for (std::size_t i = 0; i < paths.size() && i < 5; ++i)
            names += (i ? ", " : "") + paths[i].string();
        // The default text brings its own leading space, so no separator is added before it. With
        // 7 paths, five are named and the text ends in "and 2 more"; with exactly 5 nothing is
        // added.
        if (paths.size() > 5)
            names += fillLocalizedFormat(localized("DestinationClaim.Kept.More",
                                                   "The end of a list of kept files cut short. Takes 1 "
                                                   "parameter: %@ how many more",
                                                   " and %@ more"),
                                         {std::to_string(paths.size() - 5)});
        return names;
    };
    std::vector<std::string> lines;
    // One line for the places of a reason, with how many they are and their names.
    const auto counted = [&](const std::string& text, const std::vector<fs::path>& paths) {
        // The count goes first and the names second, so each text given to this helper must take
        // its two parameters in that order. The count is the full one even where the names are cut
        // short: 7 paths give "7" and five names.
        if (!paths.empty())
            lines.push_back(fillLocalizedFormat(text, {std::to_string(paths.size()), named(paths)}));
    };
    counted(localized("DestinationClaim.Kept.Changed",
                      "What a cancelled or failed conversion kept of its output: files and folders another "
                      "program changed while it ran. Takes 2 parameters: %@ how many, %@ their names",
                      "kept: %@ files changed by another program during the run, still marked as "
                      "unfinished: %@"),
            changed);
    counted(localized("DestinationClaim.Kept.Moved",
                      "What a cancelled or failed conversion kept of its output: folders moved or removed "
                      "while it ran. Takes 2 parameters: %@ how many, %@ their names",
                      "kept: %@ folders the conversion made are no longer where it made them (moved or "
                      "removed during the run); what they hold stays marked as unfinished wherever it is: "
                      "%@"),
            moved);
    counted(localized("DestinationClaim.Kept.Replaced",
                      "What a cancelled or failed conversion left as it was: folders of someone else's at "
                      "the places of folders it made, which were moved or removed while it ran. Takes 2 "
                      "parameters: %@ how many, %@ their places",
                      "left as they are: %@ folders put where folders the conversion made were, which are "
                      "not the conversion's (its own were moved or removed during the run; what they hold "
                      "stays marked as unfinished wherever it is): %@"),
            replaced);
    // The failure is one ready text about the first thing that stayed, not a list, so it has no
    // count and bypasses the helper.
    if (!failure.empty())
        lines.push_back(fillLocalizedFormat(
            localized("DestinationClaim.Kept.NotRemoved",
                      "What a cancelled or failed conversion kept of its output: what could not be "
                      "removed. Takes 1 parameter: %@ the first of it and why",
                      "kept: what could not be removed, still marked as unfinished: %@"),
            {failure}));
    // This text takes the names alone, so they are filled in directly, still cut after five.
    if (!sideFiles.empty())
        lines.push_back(fillLocalizedFormat(
            localized("DestinationClaim.Kept.SideFiles",
                      "What a cancelled or failed conversion left as it was beside its catalog: files of "
                      "another program at the names of its database's journals. Takes 1 parameter: %@ "
                      "their names",
                      "left as they are: %@, put beside the catalog's database during the run"),
            {named(sideFiles)}));
    return lines;
}

} // namespace quor
