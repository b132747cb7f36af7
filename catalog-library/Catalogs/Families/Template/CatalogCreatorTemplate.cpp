/*
 * Prepares an empty destination catalog on disk and then walks a source library in passes that end
 * with running the collected tasks. prepare() must succeed first, because it sets the catalog,
 * masters and videos paths that exportPasses() checks and the later passes use. The passes share
 * one coordinator, reached through the CreatorRun: the walks read from its reader and pass masters
 * and videos to hooks that can add tasks to it, and the last pass builds the task context and runs
 * them. A derived writer has to set `_entityGenerator`, or the export is refused. Folder choices
 * come from the template's part of the options, which the constructor guarantees to be present.
 */
#include "catalog-library/Catalogs/Families/Template/CatalogCreatorTemplate.h"

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/CreatorRun.h"
#include "catalog-library/Catalogs/Model/CatalogHelper.h"
#include "catalog-library/Catalogs/Model/CatalogInfo.h"
#include "catalog-library/Catalogs/Model/CatalogPreviews.h"
#include "catalog-library/QuorCatalogKit.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/SafeComponent.h"
#include "platform/Bundle/Bundle.h"
#include "platform/Dispatch/Dispatch.h"

#include <system_error>

namespace quor {

namespace fs = std::filesystem;

namespace your_creator_progress_steps {

// The spans join without a gap from 0.0 to 1.0: the end of one step is the start of the next, so
// moving a bound means moving its neighbour too. Half of the bar is left to the file operations.
CreatorProgressStep step(YOURCreatorProgressSteps step) {
    switch (step) {
    case YOURCreatorProgressSteps::mastersAndVersions:
        return {"mastersAndVersions", 0.0, 0.35};
    case YOURCreatorProgressSteps::albums:
        return {"albums", 0.35, 0.40};
    case YOURCreatorProgressSteps::databaseOperations:
        return {"databaseOperations", 0.40, 0.50};
    case YOURCreatorProgressSteps::fileOperations:
        return {"fileOperations", 0.50, 1.0};
    }
    // Reached when the value names no enumerator, which a cast can produce; it then counts as the
    // last step. With no default label in the switch, a compiler can still warn about an
    // enumerator added without a case.
    return {"fileOperations", 0.50, 1.0};
}

} // namespace your_creator_progress_steps

namespace {

// The origin given to the log calls of the preparation.
constexpr const char* kPrepare = "_prepareTemplatesAndPaths()";
constexpr std::string_view kTemplateName = "YourAppCatalogBase";

// Adds a slash only where one is needed: "/out" and "/out/" both give "/out/name". An empty path
// gives the bare name, so the result is then relative and does not start at the root.
std::string joined(const std::string& path, const std::string& name) {
    if (path.empty())
        return name;
    return path.back() == '/' ? path + name : path + "/" + name;
}

// The text is looked up first and the argument filled in afterwards, so the key stays constant
// whatever the argument holds. The argument takes the place of "%@" in the text.
std::string formatted(std::string_view key, std::string_view comment, std::string_view fallback,
                      std::string argument) {
    return fillLocalizedFormat(localized(key, comment, fallback), {std::move(argument)});
}

// The progress messages, looked up once.
struct Messages {
    // The order of these members must match the order of the initializers in shared(). They are
    // all strings, so a swap would still compile and show the wrong message.
    std::string starting, preparingMasters, convertingMasters, preparingVideos, convertingVideos, completed;
    static const Messages& shared() {
        // A local static is initialized on the first call, and the language makes that safe across
        // threads. The texts keep the language in force at that first call.
        static const Messages messages{
            localized("<<<Replace>>>.StartingExport", "Progress message when the export starts"),
            localized("<<<Replace>>>.PreparingMastersAndVersions", "Masters and versions are being prepared"),
            localized("<<<Replace>>>.ConvertingMastersAndVersions",
                      "Masters and versions are being converted"),
            localized("<<<Replace>>>.PreparingVideos", "Videos are being prepared"),
            localized("<<<Replace>>>.ConvertingVideos", "Videos are being converted"),
            localized("<<<Replace>>>.ExportCompleted", "Progress message when the export is finished"),
        };
        return messages;
    }
};

// A state that carries a text. Without `progress` the main progress stays empty, so the message
// brings no position of its own.
CatalogCreationState message(const std::string& text, std::optional<double> progress = std::nullopt) {
    CatalogCreationState state;
    state.message = text;
    state.mainProgress = progress;
    return state;
}

// A state that only reports a finished part of the export; it sets neither text nor progress.
CatalogCreationState completion(CatalogCreationStateCompletion::RawValue status) {
    CatalogCreationState state;
    state.completionStatus = CatalogCreationStateCompletion(status);
    return state;
}

} // namespace

CatalogCreator_TemplateOptions::CatalogCreator_TemplateOptions() {
    setFolders<CatalogCreator_TemplateOptionsDefaults>(std::nullopt, std::nullopt, std::nullopt);
}

// The three folder choices go into the template's own part, which is moved into the general
// options. That part is what CatalogCreator_Template::make() looks for when it decides whether the
// options belong to this writer.
CatalogCreatorOptions CatalogCreator_TemplateOptions::make(std::string outputName,
                                                           std::string outputFolderPath,
                                                           std::optional<std::string> outputUUID,
                                                           std::optional<std::string> masterFolder,
                                                           std::optional<std::string> videoFolder,
                                                           std::optional<std::string> previewFolder) {
    CatalogCreator_TemplateOptions part;
    part.setFolders<CatalogCreator_TemplateOptionsDefaults>(std::move(masterFolder), std::move(videoFolder),
                                                            std::move(previewFolder));
    CatalogCreatorOptions options(CatalogType::Unknown, std::move(outputName), std::move(outputFolderPath),
                                  CatalogCreator_TemplateOptionsDefaults{}, std::move(part));
    options.outputUUID = std::move(outputUUID);
    return options;
}

// A folder chosen by the user is returned exactly as given; the standard name is appended only to
// the output folder. folderPath() differs: it appends the standard name to a chosen folder as
// well. With "/M" chosen, this returns "/M" and folderPath() returns "/M/" followed by
// MASTER_FOLDER_NAME.
std::string CatalogCreator_TemplateOptions::masterFolder(const std::string& outputFolderPath) const {
    return _masterFolder ? *_masterFolder : joined(outputFolderPath, MASTER_FOLDER_NAME);
}
std::string CatalogCreator_TemplateOptions::videoFolder(const std::string& outputFolderPath) const {
    return _videoFolder ? *_videoFolder : joined(outputFolderPath, VIDEO_FOLDER_NAME);
}
std::string CatalogCreator_TemplateOptions::previewFolder(const std::string& outputFolderPath) const {
    return _previewFolder ? *_previewFolder : joined(outputFolderPath, PREVIEW_FOLDER_NAME);
}

// `base` is the parent used when no folder of that kind was chosen. A custom folder ignores the
// chosen folders and goes directly under `base`, its name passed through safeComponent first.
// Whatever is neither custom, photo masters nor video masters is treated as previews.
std::string CatalogCreator_TemplateOptions::folderPath(const CatalogCreatorOutputFolderType& type,
                                                       const std::string& base) const {
    if (const auto* custom = std::get_if<CatalogCreatorOutputFolderType::Custom>(&type.value))
        return joined(base, safeComponent(custom->name));
    if (std::holds_alternative<CatalogCreatorOutputFolderType::PhotoMasters>(type.value))
        return joined(_masterFolder.value_or(base), MASTER_FOLDER_NAME);
    if (std::holds_alternative<CatalogCreatorOutputFolderType::VideoMasters>(type.value))
        return joined(_videoFolder.value_or(base), VIDEO_FOLDER_NAME);
    return joined(_previewFolder.value_or(base), PREVIEW_FOLDER_NAME);
}

std::shared_ptr<CatalogCreator_Template> CatalogCreator_Template::make(const CatalogCreatorOptions* options) {
    if (!options || !options->familyOptions<CatalogCreator_TemplateOptions>())
        return nullptr;
    // The options are copied, so the caller's object need not outlive the writer, and assigning to
    // it later does not change this one.
    return std::make_shared<CatalogCreator_Template>(*options);
}

// Dereferences without a check and relies on the constructor having put the template's part in
// place. A derived class that replaces `_options` or its family has to keep that part.
const CatalogCreator_TemplateOptions& CatalogCreator_Template::templateOptions() const {
    return *_options.familyOptions<CatalogCreator_TemplateOptions>();
}

CatalogCreator_Template::CatalogCreator_Template(CatalogCreatorOptions options)
    : BRONTAVEL_IMPORT_FOLDER(
          localized("<<<Replace>>>.Collection.BrontavelImport",
                    "The name of the enclosing folder created by Brontavel when exporting")),
      EXACT_CONVERSION_COLLECTION(localized("<<<Replace>>>.Collection.ExactConversion",
                                            "The collection of versions converted without losses")),
      APPROX_CONVERSION_COLLECTION(localized("<<<Replace>>>.Collection.ApproxConversion",
                                             "The collection of versions converted with some losses")),
      LOSSY_CONVERSION_COLLECTION(localized("<<<Replace>>>.Collection.LossyConversion",
                                            "The collection of versions converted with more losses")),
      _options(std::move(options)) {
    // Matters for direct construction, which skips the check in make(): options of another family
    // get a default template part here, so that templateOptions() has something to return.
    if (!_options.familyOptions<CatalogCreator_TemplateOptions>())
        _options.family = CatalogCreator_TemplateOptions{};
}

void CatalogCreator_Template::prepare() {
    if (_isPrepared)
        return;
    // The flag is set after this call, so an exception leaves it false and the next prepare() runs
    // the whole preparation again. Once it has succeeded, further calls return at once.
    _prepareTemplatesAndPaths();
    _isPrepared = true;
}

void CatalogCreator_Template::_prepareTemplatesAndPaths() {
    // 1–3. The template catalog.
    std::optional<fs::path> templateURL = templateOptions().databaseTemplateUrl;
    // A template named in the options wins; the bundle is searched only when none was given.
    // Either one must then pass the existence check below.
    if (!templateURL)
        templateURL = Bundle::main().url(kTemplateName, kCreatorTemplatePlaceholder, kTemplateName);
    if (!templateURL) {
        QUOR_CATALOG_LOG(LogLevel::severe, kPrepare, "Missing the template catalog file <<<Replace>>>.");
        throw CatalogCreatorError::cannotInitialize(
            formatted("CatalogCreator.Error.MissingDBTemplateFile",
                      "An important file is missing from your distribution (%@). It looks like the Brontavel "
                      "executable is "
                      "corrupted. Please contact support.",
                      "CatalogCreator.Error.MissingDBTemplateFile", std::string(kTemplateName)));
    }
    // One error code serves the file system calls below, and each call overwrites it. It therefore
    // has to be read right after the call it belongs to.
    std::error_code error;
    if (!fs::exists(fs::symlink_status(*templateURL, error)))
        throw CatalogCreatorError::cannotInitialize(
            formatted("CatalogCreator.Error.DBTemplateFileNotFound",
                      "An important file could not be located on disk (%@). Please contact support.",
                      "CatalogCreator.Error.DBTemplateFileNotFound", std::string(kTemplateName)));

    // 4. The catalog folder: the output name as one folder inside the output folder.
    const std::string name = safeComponent(_options.outputName);
    // Normalizing works on the text alone and does not touch the disk. With output folder
    // "/exports" and name "Trip", the folder is "/exports/Trip" and the catalog inside it is
    // "Trip" plus the extension.
    const fs::path catalogFolder = (fs::path(_options.outputFolderPath) / name).lexically_normal();
    // An existing catalog folder is accepted, which a retry needs because an earlier attempt may
    // have created it. Only the catalog inside it must not exist yet.
    if (!fs::is_directory(catalogFolder, error)) {
        fs::create_directories(catalogFolder, error);
        // The error code is tested rather than the return value, since create_directories also
        // returns false when there was nothing to create.
        if (error) {
            QUOR_CATALOG_LOG(LogLevel::error, kPrepare,
                             "Unexpected error: {}. The directory should not exist", error.message());
            throw CatalogCreatorError::cannotInitialize(formatted(
                "CatalogCreator.Error.InconsistentDestinationPath", "The catalog folder cannot be created",
                "The destination directory could not be created because of an error: %@", error.message()));
        }
    }

    // The masters and videos folders are checked before anything is copied, so that a failed
    // preparation leaves no catalog copy for a retry to trip over.
    const fs::path masters(templateOptions().folderPath(CatalogCreatorOutputFolderType::photoMasters(),
                                                        _options.outputFolderPath));
    // Mere existence is enough to refuse, even if the folder is empty. symlink_status does not
    // follow links, so a link whose target is gone also counts as existing.
    if (fs::exists(fs::symlink_status(masters, error))) {
        QUOR_CATALOG_LOG(LogLevel::error, kPrepare, "The master destination should be empty");
        throw CatalogCreatorError::cannotCreateDestination(localized(
            "CatalogCreator.Error.InconsistentDestinationMasterPath", "The masters folder exists already",
            "An error was encountered when creating the destination as the folder for masters is not empty"));
    }
    // Stays empty when videos are ignored. It is later copied to `_videoFolderURL`, where an empty
    // value makes walkVideos() skip the videos.
    std::optional<fs::path> videos;
    if (!_options.ignoreVideos) {
        videos =
            fs::path(templateOptions().folderPath(CatalogCreatorOutputFolderType::videoMasters(),
                                                  templateOptions().videoFolder(_options.outputFolderPath)));
        if (fs::exists(fs::symlink_status(*videos, error))) {
            QUOR_CATALOG_LOG(LogLevel::error, kPrepare, "The video destination should be empty");
            throw CatalogCreatorError::cannotCreateDestination(localized(
                "CatalogCreator.Error.InconsistentDestinationVideoPath", "The videos folder exists already",
                "An error was encountered when creating the destination as the folder for videos is not "
                "empty"));
        }
    }

    // 5. The catalog: a copy of the template; an existing catalog is never overwritten.
    const fs::path database = catalogFolder / (name + "." + std::string(kCreatorTemplatePlaceholder));
    // Logs and returns the error instead of throwing it, so the `throw` stays visible at each use.
    // An existing catalog and a failed copy thus reach the user through the same message with a
    // different reason.
    const auto copyFailed = [&](const std::string& why) {
        QUOR_CATALOG_LOG(LogLevel::error, kPrepare,
                         "Copying the template database(s) failed because of error: {}", why);
        return CatalogCreatorError::cannotCreateDestination(
            formatted("CatalogCreator.Error.CannotCopyDBTemplates", "The template catalog cannot be copied",
                      "The empty base catalog not be created because of an error: %@", why));
    };
    // Needed before the copy: if the template is a folder and the target folder exists, a
    // recursive fs::copy would merge into it instead of failing.
    if (fs::exists(fs::symlink_status(database, error)))
        throw copyFailed("a catalog already exists at " + database.string());
    fs::copy(*templateURL, database, fs::copy_options::recursive, error);
    if (error)
        throw copyFailed(error.message());

    // 6–7. The folders.
    const auto createFolder = [&](const fs::path& folder) {
        // Missing parents are created too, so a chosen folder need not exist beforehand.
        fs::create_directories(folder, error);
        if (error)
            throw CatalogCreatorError::cannotCreateDestination(formatted(
                "CatalogCreator.Error.CannotCreateMasterFolder", "The masters folder cannot be created",
                "The destination path for the masters could not be created because of an error: %@",
                error.message()));
    };
    _masterFolderURL = masters;
    createFolder(masters);
    _videoFolderURL = videos;
    if (videos)
        createFolder(*videos);

    // 8.
    _pathURL = catalogFolder;
    // The catalog folder and database paths are set last, after everything that can fail. After a
    // failed first preparation they are still empty and exportPasses() refuses to start, even if
    // the masters path was already set.
    _databaseURL = database;
}

void CatalogCreator_Template::addMasterTasks(ConversionCoordinator&,
                                             const std::shared_ptr<MasterDefinition>& master) {
    (void)master->fileName();
    (void)master->masterPath();
}

CreatorRunMessages CatalogCreator_Template::exportMessages() const {
    const Messages& messages = Messages::shared();
    return {messages.starting, messages.completed};
}

CreatorPasses CatalogCreator_Template::exportPasses(CreatorRun&) {
    // Tested before the paths, so a writer lacking both generator and preparation reports the
    // missing generator.
    if (!_entityGenerator)
        throw CatalogCreatorError::invalidParameter(
            localized("CatalogCreator.Error.InvalidEntityGenerator",
                      "Error sent in the creator when the entity generator is not set"));
    // The videos folder is left out of this test because it is rightly empty when videos are
    // ignored. The last pass dereferences `_databaseURL` on the strength of this check.
    if (!_masterFolderURL || !_pathURL || !_databaseURL)
        throw CatalogCreatorError::inconsistentState();
    QuorCatalogKitModule::signpostEvent("Running <<<Replace>>> Export");
    // A writer inserts its own passes here (keywords, stacks, faces…), in the order its tasks need
    // each other's rows.
    return {
        {"collections and structure",
         [this](CreatorRun& run) { addCollectionsAndStructure(run.coordinator()); }},
        {"masters and versions", [this](CreatorRun& run) { walkMasters(run); }},
        {"videos", [this](CreatorRun& run) { walkVideos(run); }},
        {"albums and projects", [this](CreatorRun& run) { walkAlbumsAndProjects(run); }},
        {"run the tasks",
         [this](CreatorRun& run) {
             // Built when the pass runs, after the walks. The catalog's parent folder is the root
             // path, for example "/exports/Trip". The context lives on this lambda's stack, so
             // tasks must not keep a reference to it beyond runTasks().
             YOURTaskContext context(_entityGenerator, _databaseURL->parent_path().string(),
                                     _options.adjustDevelopSettingsUsingML);
             run.runTasks(*this, context);
         }},
    };
}

// What the reader offers is found by casting it to an interface; a reader without versions or
// masters is passed over without an error.
void CatalogCreator_Template::walkMasters(CreatorRun& run) {
    const Messages& messages = Messages::shared();
    const auto& reader = run.coordinator().reader();
    run.publish(message(messages.preparingMasters));
    if (auto versions = std::dynamic_pointer_cast<HasVersions>(reader))
        (void)versions->versions(CancellationRef());
    run.publish(message(messages.convertingMasters));

    if (auto mastersReader = std::dynamic_pointer_cast<HasMasters>(reader)) {
        const auto masters = mastersReader->masters(CancellationRef());
        const auto step = your_creator_progress_steps::step(YOURCreatorProgressSteps::mastersAndVersions);
        for (std::size_t i = 0; i < masters.size(); ++i) {
            // Cancellation is checked between masters, before the tasks of the next one are added,
            // so one master's tasks are not cut off halfway by this check.
            run.checkCancelled();
            addMasterTasks(run.coordinator(), masters[i]);
            CatalogCreationState state;
            // The casts keep the division from being an integer one, which would give 0 each time.
            // With four masters the fractions are 0, 0.25, 0.5 and 0.75, so the step's end is not
            // reported here. An empty list does not enter the loop, so there is no division by
            // zero.
            state.mainProgress = state.masterProgress =
                step.progress(static_cast<double>(i) / static_cast<double>(masters.size()));
            run.publish(state);
        }
    }
}

void CatalogCreator_Template::walkVideos(CreatorRun& run) {
    const Messages& messages = Messages::shared();
    // Both conditions count: the option may exclude videos, and the folder exists only after a
    // preparation that included them.
    if (!_options.ignoreVideos && _videoFolderURL) {
        run.publish(message(messages.preparingVideos));
        if (auto videos = std::dynamic_pointer_cast<HasVideos>(run.coordinator().reader()))
            for (const auto& video : videos->videos(CancellationRef()))
                addVideoTasks(run.coordinator(), video);
        run.publish(message(messages.convertingVideos));
    }
    // Sent even when the videos were skipped, so a listener waiting for these parts still sees
    // them end. Faces are reported here as well, since the template has no pass for them.
    run.publish(completion(CatalogCreationStateCompletion::videos));
    run.publish(completion(CatalogCreationStateCompletion::faces));
}

// The lists are read and dropped. The completion states are published whether or not the reader
// offers albums or projects.
void CatalogCreator_Template::walkAlbumsAndProjects(CreatorRun& run) {
    const auto& reader = run.coordinator().reader();
    if (auto albums = std::dynamic_pointer_cast<HasAlbums>(reader))
        (void)albums->albumIds();
    run.publish(completion(CatalogCreationStateCompletion::albums));
    if (auto projects = std::dynamic_pointer_cast<HasProjects>(reader))
        (void)projects->projects();
    run.publish(completion(CatalogCreationStateCompletion::albums));
}

void CatalogCreator_Template::addClosingIssues(CreatorRun& run) {
    CatalogCreatorResult& result = run.result();
    // Stands for the source library as a whole, so the closing issues are not tied to a single
    // photo or album.
    const auto object = CatalogObjectProxy::named(CatalogObjectProxy::Kind::library,
                                                  run.coordinator().sourceCatalogTypeName());
    result.addIssue(CatalogCreatorIssueCategory::catalogContent,
                    CatalogCreatorIssueSubCategory::missingDataInDestination("some message"), object);
    // Previews are mentioned only if the source can supply them. A count of 0 gives the "none
    // exported" text; a count of 3 puts "3" into the other one.
    if (std::dynamic_pointer_cast<HasPreviews>(run.coordinator().reader())) {
        const std::string text =
            result.previewsCount() < 1
                ? localized("CatalogCreator.Message.NoPreviewsExported", "No previews were exported")
                : fillLocalizedFormat(localized("CatalogCreator.Message.NumberPreviewsExported",
                                                "How many previews were exported"),
                                      {std::to_string(result.previewsCount())});
        result.addIssue(CatalogCreatorIssueCategory::catalogContent,
                        CatalogCreatorIssueSubCategory::message(text), object);
    }
}

} // namespace quor
