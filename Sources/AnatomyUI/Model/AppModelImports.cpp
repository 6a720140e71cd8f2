/*
 * Runs dataset imports as a background job and reports back to the GUI thread. The two entry
 * points do nothing while a dataset is already being written; they build the importer's options
 * and pass startImport a run function that returns the new dataset's id and its replacement
 * record. startImport posts every progress report, and then the single outcome, to the GUI thread.
 * There, finishImport joins the job to free the importJob_ slot. It then either records the
 * failure or refreshes the installed datasets, loads the new one and announces any replacement.
 */
#include "AnatomyUI/Model/AppModel.h"

#include "AnatomyCore/Storage/AppPaths.h"
#include "AnatomyCore/Storage/DatasetReplacement.h"
#include "AnatomyCore/Support/FailureText.h"
#include "AnatomyImport/BodyParts3D/BodyParts3DFolders.h"
#include "AnatomyImport/BodyParts3D/BodyParts3DImporter.h"
#include "AnatomyImport/GenericDatasetImporter.h"
#include "AnatomyUI/Model/JobStopFlag.h"

#include <algorithm>
#include <exception>

namespace morvena {

namespace {

namespace fs = std::filesystem;

constexpr const char* startingMessage = "Avvio importazione…";
// Shown when something other than an exception with a message stops an import.
constexpr const char* unexpectedImportFailure = "Importazione non riuscita.";

// The id a display name gives: invisible characters a pasted name may carry
// (a direction mark, a zero-width space) are left out, as no id may hold them.
std::string datasetIDCandidate(std::string_view name)
{
    // Invisible controls are removed before lowercasing, and only spaces become hyphens, so "Cuore
    // Umano" becomes "cuore-umano"; any other character stays for AppPaths::datasetIDReason to
    // judge.
    auto id = UnicodeText::lowercased(UnicodeText::removingInvisibleControls(name));
    std::replace(id.begin(), id.end(), ' ', '-');
    return id;
}

} // namespace

std::optional<fs::path> AppModel::findMetadataDirectory(const fs::path& folder)
{
    return BodyParts3DFolders::findMetadata(folder);
}

std::optional<fs::path> AppModel::findOBJDirectory(const fs::path& folder)
{
    return BodyParts3DFolders::findOBJ(folder);
}

std::optional<std::string> AppModel::genericDatasetID(std::string_view name)
{
    auto id = datasetIDCandidate(name);
    // Any reason means rejection, and callers get only nullopt without the reason text;
    // importGeneric keeps that reason for its message.
    if (AppPaths::datasetIDReason(id))
        return std::nullopt;
    return id;
}

void AppModel::importBodyParts3D(const fs::path& folder)
{
    if (isWritingDataset())
        return;
    startImport([folder](const ImportProgressHandler& progress, const std::atomic<bool>& stop) {
        // Searched here, off the GUI thread: the chosen folder may be a whole home folder.
        BodyParts3DImporter::Options options;
        // When a search finds nothing or is stopped, the chosen folder itself is handed to the
        // importer.
        options.metadataDir = BodyParts3DFolders::findMetadata(folder, stop).value_or(folder);
        options.objDir = BodyParts3DFolders::findOBJ(folder, stop).value_or(folder);
        options.datasetID = BodyParts3DImporter::defaultDatasetID;
        options.weldTolerance = BodyParts3DImporter::defaultWeldTolerance;
        options.generateLODs = true;
        auto result = BodyParts3DImporter(std::move(options)).run(progress, stop);
        return ImportedDataset {result.manifest.id, std::move(result.replacement)};
    });
}

void AppModel::importGeneric(const fs::path& input, const std::string& name, const std::string& license,
    const std::string& attribution, const std::string& source)
{
    if (isWritingDataset())
        return;
    auto id = datasetIDCandidate(name);
    if (auto reason = AppPaths::datasetIDReason(id)) {
        // A rejected name shows up as a Failed phase, and no job is started.
        assign(phase_, Phase {Failed {AppPaths::InvalidDatasetID(id, *reason).what()}}, Field::phase);
        return;
    }
    GenericDatasetImporter::Options options;
    options.input = input;
    options.datasetID = std::move(id);
    options.displayName = name;
    options.license = license;
    options.attribution = attribution;
    options.sourceURL = source;
    // Generic input is imported with no welding, unlike BodyParts3D, which uses the importer's
    // default tolerance.
    options.weldTolerance = 0;
    options.generateLODs = true;
    options.splitOBJGroups = true;
    startImport(
        [options = std::move(options)](const ImportProgressHandler& progress, const std::atomic<bool>& stop) {
            auto result = GenericDatasetImporter(options).run(progress, stop);
            return ImportedDataset {result.manifest.id, std::move(result.replacement)};
        });
}

void AppModel::startImport(ImportRun run)
{
    try {
        // startJob can throw, which is caught below; JobStopFlag turns the job's stop_token into
        // the atomic flag the run function polls.
        importJob_ = startJob([this, run = std::move(run)](std::stop_token token) {
            JobStopFlag stop(std::move(token));
            std::optional<ImportedDataset> imported;
            std::string failure;
            try {
                imported = run(
                    [this](const ImportProgress& report) {
                        // Every report is queued separately, with no folding into the latest one,
                        // so phase_ is only ever assigned on the GUI thread.
                        post([this, report] {
                            assign(phase_, Phase {Importing {report.fraction, report.message}}, Field::phase);
                        });
                    },
                    stop.flag());
            } catch (const std::exception& error) {
                failure = FailureText::of(error);
            } catch (...) {
                failure = unexpectedImportFailure;
            }
            // Exactly one outcome is posted: either imported holds a value with failure empty, or
            // imported is empty and failure holds the message.
            post([this, imported, failure] { finishImport(imported, failure); });
        });
    } catch (const std::exception& error) {
        // If the job cannot be started, the phase goes straight to Failed and never passes through
        // Importing.
        assign(phase_, Phase {Failed {FailureText::of(error)}}, Field::phase);
        return;
    }
    // Told once the job exists, so that whoever hears of it finds a dataset being
    // written; the job's own reports are queued behind this.
    assign(phase_, Phase {Importing {0, startingMessage}}, Field::phase);
}

void AppModel::finishImport(const std::optional<ImportedDataset>& imported, const std::string& failure)
{
    if (importJob_.joinable())
        importJob_.join(); // it has posted its last word; the slot is free again
    // An empty failure string can only come with a value in imported, so this branch always has a
    // message to show.
    if (!imported) {
        assign(phase_, Phase {Failed {failure}}, Field::phase);
        return;
    }
    refreshInstalledDatasets();
    load(imported->id);
    tellOfReplacement(imported->replacement);
}

void AppModel::tellOfReplacement(const DatasetReplacement& replacement)
{
    // An empty notice produces neither a message nor a call to showNotice.
    const auto notice = replacement.notice();
    if (notice.empty())
        return;
    assign(lastMessage_, std::optional(notice), Field::lastMessage);
    if (services_.showNotice)
        services_.showNotice(notice);
}

} // namespace morvena
