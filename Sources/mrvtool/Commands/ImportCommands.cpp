// import-bodyparts3d and import: build an installed dataset from source files.
#include "AnatomyCore/Storage/AppPaths.h"
#include "AnatomyCore/Storage/DatasetManifest.h"
#include "AnatomyCore/Storage/Preferences.h"
#include "AnatomyCore/Support/AtomicFile.h"
#include "AnatomyImport/BodyParts3D/BodyParts3DImporter.h"
#include "AnatomyImport/GenericDatasetImporter.h"
#include "mrvtool/Commands/Commands.h"
#include "mrvtool/Fail.h"
#include "mrvtool/Output/Console.h"
#include "mrvtool/Output/Formatting.h"
#include "mrvtool/Output/OutputFiles.h"
#include "mrvtool/Output/ProgressPrinter.h"
#include "mrvtool/Output/TerminalText.h"
#include "mrvtool/Usage.h"

#include <chrono>

namespace morvena::tool {

namespace {

// Dataset name and license go through TerminalText::field, while notes and paths are added as they
// are. The time has one decimal: 12.34 s prints as "12.3 s".
std::string summaryBlock(const BodyParts3DImporter::Result& result, double seconds)
{
    const auto& m = result.manifest;
    return format("Importazione completata in %.1f s", seconds) + "\n  dataset      "
        + TerminalText::field(m.displayName) + "  [" + AppPaths::quotedDatasetID(m.id) + "]"
        + "\n  licenza      " + TerminalText::field(m.license) + "\n  strutture    "
        + humanCount(m.structureCount) + "\n  triangoli    " + humanCount(m.triangleCount)
        + "\n  vertici      " + humanCount(m.vertexCount) + "\n  pack         " + result.packURL.string()
        + "\n  database     " + result.databaseURL.string() + "\n  note         " + m.notes;
}

// Prints nothing when every structure was classified; the names go to a file only when --report
// was given, one per line.
void reportUnclassified(const BodyParts3DImporter::Result& result, const Args& args)
{
    if (result.unclassified.empty())
        return;
    Console::print("  strutture non classificate: " + std::to_string(result.unclassified.size()));
    if (auto report = args.url("report")) {
        OutputFiles::deliver(*report, join(result.unclassified, "\n"));
        Console::print("  elenco scritto in " + report->string());
    }
}

// Said after the result: the import succeeded, but some of the user's rows
// moved, wait in a file of their own or stayed in a damaged one.
void reportUserRows(const BodyParts3DImporter::Result& result)
{
    if (const auto notice = result.replacement.notice(); !notice.empty())
        Console::print(notice);
}

// Used after importBodyParts3DCommand checked that --metadata and --obj were given. The id falls
// back to the importer's default, --no-lod turns level generation off, and the weld tolerance is
// always the importer's default.
BodyParts3DImporter::Options bodyParts3DOptions(const Args& args)
{
    BodyParts3DImporter::Options options;
    options.metadataDir = *args.url("metadata");
    options.objDir = *args.url("obj");
    options.datasetID = args.option("id").value_or(std::string(BodyParts3DImporter::defaultDatasetID));
    options.weldTolerance = BodyParts3DImporter::defaultWeldTolerance;
    options.generateLODs = !args.flag("no-lod");
    options.curatedTSV = args.url("curated");
    return options;
}

// Used after importCommand checked the five required options; --source defaults to empty.
GenericDatasetImporter::Options genericOptions(const Args& args)
{
    GenericDatasetImporter::Options options;
    options.input = *args.url("input");
    options.datasetID = *args.option("id");
    options.displayName = *args.option("name");
    options.license = *args.option("license");
    options.attribution = *args.option("attribution");
    options.sourceURL = args.option("source").value_or("");
    // An unreadable --units-per-mm keeps the importer's default, but an unreadable --weld sets the
    // tolerance to 0.
    if (auto units = args.option("units-per-mm"))
        if (auto value = parseDecimal(*units))
            options.unitsPerMillimeter = static_cast<float>(*value);
    if (auto weld = args.option("weld"))
        options.weldTolerance = static_cast<float>(parseDecimal(*weld).value_or(0));
    options.generateLODs = !args.flag("no-lod");
    options.splitOBJGroups = true;
    return options;
}

} // namespace

void importBodyParts3DCommand(const Args& args)
{
    if (!args.option("metadata") || !args.option("obj"))
        usage();
    auto options = bodyParts3DOptions(args);
    // The id is checked before the importer runs, so a refused id costs no import work.
    AppPaths::validateDatasetID(options.datasetID);
    // The timed span covers only the importer's run, not the option checks.
    auto start = std::chrono::steady_clock::now();
    ProgressPrinter printer;
    auto result = BodyParts3DImporter(options).run([&printer](const ImportProgress& p) { printer(p); });
    // A newline on standard error ends the progress output before the summary is printed.
    Console::writeError("\n");
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    Console::print(summaryBlock(result, elapsed.count()));
    // The line is printed only when the manifest lists missing systems.
    if (!result.manifest.missingSystems.empty())
        Console::print("  sistemi assenti nel dataset: " + join(result.manifest.missingSystems, ", "));
    reportUnclassified(result, args);
    reportUserRows(result);
    // The last-dataset preference is set only after the result and every report have been printed.
    Preferences::shared().setLastDatasetID(result.manifest.id, DatasetManifest::isInstalled);
}

void importCommand(const Args& args)
{
    // Stops at the first missing option, after printing why provenance options are needed.
    for (const char* required : {"input", "id", "name", "license", "attribution"}) {
        if (!args.option(required)) {
            Console::print(
                "Per importare un dataset servono --input, --id, --name, --license e --attribution:\n"
                "la provenienza di ogni geometria va documentata.");
            usage();
        }
    }
    auto options = genericOptions(args);
    AppPaths::validateDatasetID(options.datasetID);
    // Without this the importer would read nothing and blame the data.
    std::error_code error;
    // The error_code form does not throw. Only a definite absence is refused here; when the check
    // itself fails, the import goes ahead.
    if (!std::filesystem::exists(options.input, error) && !error)
        throw Fail("File o cartella non trovato: " + options.input.string());
    ProgressPrinter printer;
    auto result = GenericDatasetImporter(options).run([&printer](const ImportProgress& p) { printer(p); });
    Console::writeError("\n");
    Console::print("Importazione completata\n  strutture " + humanCount(result.manifest.structureCount)
        + "\n  triangoli " + humanCount(result.manifest.triangleCount) + "\n  pack      "
        + result.packURL.string());
    reportUserRows(result);
    // Takes the id from the options rather than from the manifest, unlike the BodyParts3D command.
    Preferences::shared().setLastDatasetID(options.datasetID, DatasetManifest::isInstalled);
}

} // namespace morvena::tool
