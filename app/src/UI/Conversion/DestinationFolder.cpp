/*
 * Lets the user pick the folder a conversion writes into, remembers it in the preferences, and
 * claims a new export folder inside it for a run. The choice lives in two places: `destinationURL`
 * holds the current one and is cleared each time the chooser opens, while the stored preference
 * outlasts a cancel and sets where the next chooser starts. Claiming and the search for what
 * unfinished runs left build on the same export folder name, so both look at the same candidates.
 */
#include "app/src/UI/Conversion/DestinationFolder.h"

#include "app/src/Support/TextFormat.h"
#include "app/src/UI/Conversion/BrontavelReleaseContext.h"
#include "app/src/UI/Conversion/ConversionConstants.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaim.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/SafeComponent.h"

namespace quor {

namespace fs = std::filesystem;

DestinationFolderChoice::DestinationFolderChoice(FolderChooser& chooser, UserDefaults& defaults)
    : _chooser(chooser), _defaults(defaults) {}

// A stored folder that is gone or cannot be reached gives none, without throwing because of the
// error code. The preference itself is left alone, so the folder counts again once its disk is
// back.
std::optional<fs::path> DestinationFolderChoice::rememberedFolder() const {
    auto folder = _defaults.value(conversion_constants::outputDirectory);
    std::error_code error;
    if (!folder || !fs::is_directory(*folder, error))
        return std::nullopt;
    return folder;
}

// Returns the chosen path as text, or an empty string on a cancel. The callbacks run before it
// returns.
std::string DestinationFolderChoice::chooseDestinationFolder(CatalogType destination) {
    FolderChooserRequest request;
    if (destination == CatalogType::Unknown) {
        const std::string exportTo = BrontavelReleaseContext::shared().exportToName;
        const std::string prompt = localized("ConversionController.DestinationPrompt",
                                             "The prompt to choose a destination for the exported catalog.");
        // When the text cannot be formatted, the raw prompt serves as the title.
        request.title = formatText(prompt, {exportTo}).value_or(prompt);
    } else {
        // The title says what will be written: a folder tree, or a catalog of the application.
        const std::string what =
            destination == CatalogType::FileSystem
                ? localized("ConversionController.DestinationPrompt.FolderTree",
                            "What a folder-tree conversion writes, in the folder chooser's title",
                            "folder tree")
                : fillLocalizedFormat(localized("ConversionController.DestinationPrompt.Catalog",
                                                "What a conversion into an application writes. Takes 1 %@ "
                                                "parameter that is the application",
                                                "%@ catalog"),
                                      {catalog_type::applicationName(destination)
                                           .value_or(catalog_type::description(destination))});
        const std::string prompt =
            localized("ConversionController.DestinationPrompt.Kind",
                      "The title of the folder chooser. Takes 1 %@ parameter that is what will be written",
                      "Choose the folder to write the %@ into");
        // With the English defaults a folder tree gives "Choose the folder to write the folder
        // tree into". An application without a name of its own is shown by its type's description.
        request.title = fillLocalizedFormat(prompt, {what});
    }
    request.prompt = localized("ConversionController.Action.ChooseDestination",
                               "The CHOOSE action button name in the Conversion Destination chooser");
    request.canChooseDirectories = true;
    request.canChooseFiles = false;
    request.canCreateDirectories = true;
    request.directory = _defaults.value(conversion_constants::outputDirectory);
    // Applies only when no folder is stored; a stored one is passed on without checking that it
    // still exists.
    if (!request.directory)
        request.directory = fallbackStartFolder;

    // Cleared before the chooser opens, so after a cancel no earlier choice can be taken for the
    // current one.
    destinationURL.reset();
    const std::optional<fs::path> chosen = _chooser.choose(request);
    if (!chosen) {
        if (didCancel)
            didCancel();
        return {};
    }
    // An empty path counts as no destination, and the preference is then set to none as well.
    destinationURL = chosen->empty() ? std::nullopt : chosen;
    _defaults.set(conversion_constants::outputDirectory, destinationURL);
    // Called last, so that the callback already finds both `destinationURL` and the preference
    // updated.
    if (didChoose)
        didChoose();
    return destinationURL ? destinationURL->string() : std::string();
}

namespace {

// The name of a run's export folder: a translation is text, never a path, so it names one folder.
std::string exportFolderName() {
    return safeComponent(localized(
        "ConversionController.ExportFolderName",
        "The preferred name of the folder in which the Brontavel export will be performed: e.g Brontavel "
        "Export"));
}

} // namespace

// Turns the claim's exception into a returned error for the caller. Only DestinationClaimError is
// caught; any other exception passes through.
Expected<std::shared_ptr<DestinationClaim>, DestinationClaimError>
DestinationFolderChoice::claimExportFolder(const fs::path& chosen, const std::string& writer) {
    try {
        return DestinationClaim::claimNewFolder(chosen, exportFolderName(), writer);
    } catch (const DestinationClaimError& error) {
        return Unexpected<DestinationClaimError>(error);
    }
}

// Walks the candidate names up to the first free one. If "Brontavel Export" is unfinished,
// "Brontavel Export-1" is a complete export and "-2" does not exist, `places` holds the first and
// `writtenInto` is "Brontavel Export-2".
DestinationFolderChoice::Leftovers DestinationFolderChoice::leftoversBeside(const fs::path& chosen) {
    Leftovers found;
    // A chosen folder that lies in what a run left is refused by the claim itself.
    if (unfinished_output::unfinishedPlaceOf(chosen))
        return found;
    const std::string name = exportFolderName();
    // The names the claim tries: "<name>", then "<name>-1", "<name>-2", … (DestinationClaim::claimNewFolder).
    for (int number = 0; number < 1000; ++number) {
        const fs::path candidate = chosen / (number == 0 ? name : name + "-" + std::to_string(number));
        std::error_code error;
        // Links are not followed: a link occupies its name even if its target is gone, and a link
        // to a folder is not searched as one.
        const auto status = fs::symlink_status(candidate, error);
        // A name whose status cannot be read ends the search just as a free one does.
        // `writtenInto` is set only if something was found before it.
        if (error || status.type() == fs::file_type::not_found) {
            if (!found.places.empty())
                found.writtenInto = candidate;
            break;
        }
        // A file or link with this name is no leftover, but the name is taken, so the search goes
        // on.
        if (status.type() != fs::file_type::directory)
            continue;
        // A place whose run is still going is passed over, since its output is in use.
        if (auto place = unfinished_output::unfinishedPlaceOf(candidate); place && !place->running)
            found.places.push_back(std::move(*place));
    }
    // Also reached with leftovers found when all 1000 names are taken. Clearing keeps the rule
    // that `places` and `writtenInto` are either both filled or both empty.
    if (found.writtenInto.empty())
        found.places.clear();
    return found;
}

} // namespace quor
