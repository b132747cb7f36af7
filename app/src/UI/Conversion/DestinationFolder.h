#pragma once

// The folder a conversion writes into: the user picks a folder (the last one chosen is remembered in
// the user default `outputDirectory` and is where the chooser opens next), and a run makes its own
// export folder inside it ("<name>", else "<name>-1", "<name>-2", …), so that it never writes among
// what the folder already holds.

#include "app/src/Ports/FolderChooser.h"
#include "core/Base/Error.h"
#include "core/Base/Expected.h"
#include "platform/UserDefaults/UserDefaults.h"

#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaim.h"
#include "catalog-library/Catalogs/Model/CatalogType.h"
#include "catalog-library/Catalogs/Model/UnfinishedOutput.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quor {

class DestinationFolderChoice {
public:
    DestinationFolderChoice(FolderChooser& chooser, UserDefaults& defaults);

    // The chosen folder; cleared while the chooser is open.
    std::optional<std::filesystem::path> destinationURL;
    // Where the chooser opens when no folder was chosen before (the user's pictures).
    std::optional<std::filesystem::path> fallbackStartFolder;
    // Called when the user confirmed a choice (enables the Convert button).
    std::function<void()> didChoose;
    // Called when the user cancelled (back to the browse step, with going back allowed).
    std::function<void()> didCancel;

    // The folder chosen last, at this start or an earlier one, while it still is a folder: where a
    // conversion writes until another is chosen.
    std::optional<std::filesystem::path> rememberedFolder() const;

    // Runs the chooser; the chosen folder's path, or "" when the user cancelled.
    // `destination` names what the run will write (the chooser's title says it); Unknown keeps the
    // general title.
    std::string chooseDestinationFolder(CatalogType destination = CatalogType::Unknown);

    // The claim of a run's own export folder, made new inside `chosen` and named by
    // "ConversionController.ExportFolderName" ("<name>", else "<name>-1", "<name>-2", … when taken), its
    // marker in it from the moment it appears: what the run writes (its logs, the catalog) is the
    // run's, and a failed or cancelled run takes all of it back. The error is the claim's refusal,
    // which names the folder and the reason (what a run left unfinished there, the system's reason).
    // `writer` names the kind of catalog the run writes.
    static Expected<std::shared_ptr<DestinationClaim>, DestinationClaimError>
    claimExportFolder(const std::filesystem::path& chosen, const std::string& writer);

    // What a run into `chosen` meets of the export folders earlier runs left unfinished there (killed,
    // or whose take-back could not remove everything): the first free export folder's name is where
    // it writes, beside them (the names claimExportFolder tries, in its order, up to the first that
    // is free). No leftovers where the run takes the first name, or where the folders it passes over
    // are finished ones or the user's.
    struct Leftovers {
        std::vector<unfinished_output::UnfinishedPlace> places;
        std::filesystem::path writtenInto;
    };
    static Leftovers leftoversBeside(const std::filesystem::path& chosen);

private:
    FolderChooser& _chooser;
    UserDefaults& _defaults;
};

} // namespace quor
