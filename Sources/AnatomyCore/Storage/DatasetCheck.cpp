/*
 * Checks a dataset folder's manifest, mesh pack and database, and collects each defect as a
 * Problem with a kind and an Italian clause that carries no closing full stop. The folder overload
 * reads the manifest, then opens the pack and checks its geometry, then opens the database and
 * checks it; each step catches its own component's error, so a failure in one still lets the later
 * checks run. The other overload takes a pack and database already open, and require() turns its
 * findings into an exception. Depth::bounds stops after the cheapest checks, and
 * Depth::everyVertex also compares the manifest's counts with the pack's.
 */
#include "AnatomyCore/Storage/DatasetCheck.h"

#include "AnatomyCore/Database/AnatomyDB.h"
#include "AnatomyCore/Database/DBError.h"
#include "AnatomyCore/Model/DecodingError.h"
#include "AnatomyCore/Pack/MeshPack.h"
#include "AnatomyCore/Pack/MeshPackError.h"
#include "AnatomyCore/Storage/AppPaths.h"
#include "AnatomyCore/Storage/DatasetManifest.h"
#include "AnatomyCore/Support/DecimalText.h"
#include "AnatomyCore/Support/FileError.h"
#include "AnatomyCore/Support/InvisibleCharacters.h"
#include "AnatomyCore/Support/ShellWord.h"
#include "AnatomyCore/Support/SmallFile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

namespace morvena::DatasetCheck {

namespace {

namespace fs = std::filesystem;
using Kind = Problem::Kind;

// No pack can hold more structures, vertices or triangles than its 32-bit
// counts: a manifest claiming more describes no dataset.
constexpr std::int64_t largestPossibleCount = std::numeric_limits<std::uint32_t>::max();

// Another component's message as a clause of a problem, which a caller
// follows with its own full stop.
std::string clause(std::string_view message)
{
    // Only one trailing stop goes, so "pack troncato." becomes "pack troncato" and the caller's
    // own stop is not doubled.
    if (message.ends_with('.'))
        message.remove_suffix(1);
    return std::string(message);
}

// The manifest, or nothing when a problem (added to `problems`) keeps it from being read.
std::optional<DatasetManifest> readManifest(
    const fs::path& folder, std::string_view id, std::vector<Problem>& problems)
{
    // Every refusal records one Kind::manifest problem and yields no manifest, so each failing
    // step below is a single return.
    auto refused = [&](std::string text) {
        problems.push_back({Kind::manifest, std::move(text)});
        return std::nullopt;
    };
    std::optional<std::string> bytes;
    try {
        bytes = SmallFile::load(folder / AppPaths::manifestFileName);
    } catch (const FileError& error) {
        return refused("manifest illeggibile: " + error.reason());
    }
    // Text that is not JSON at all gets its own sentence here; a DecodingError from decode then
    // comes from its own checks, such as the nesting limit, a missing key or a wrong type.
    if (!nlohmann::json::accept(*bytes))
        return refused("il manifest non è un documento JSON valido");
    DatasetManifest manifest;
    try {
        manifest = DatasetManifest::decode(*bytes);
    } catch (const DecodingError& error) {
        return refused("manifest illeggibile: " + clause(error.what()));
    }
    // A manifest that decodes fully is still refused when it names another dataset.
    if (manifest.id != id)
        return refused("il manifest descrive il dataset " + AppPaths::quotedDatasetID(manifest.id)
            + " invece di " + AppPaths::quotedDatasetID(id));
    // Counts are 64-bit in the manifest; a negative one or one above 4294967295 is refused, and
    // the first bad count returns, so at most one such problem is added. For example, a
    // triangleCount of -1 reads "numero impossibile di triangoli (-1)".
    for (auto [name, count] : {std::pair {"strutture", manifest.structureCount},
             std::pair {"triangoli", manifest.triangleCount}, std::pair {"vertici", manifest.vertexCount}})
        if (count < 0 || count > largestPossibleCount)
            return refused("il manifest dichiara un numero impossibile di " + std::string(name) + " ("
                + std::to_string(count) + ")");
    return manifest;
}

// The manifest's counts are what the setup screen and `list` show and what a
// catalog publishes: they must be the pack's own.
void addCountProblems(const DatasetManifest& manifest, const MeshPack& pack, std::vector<Problem>& problems)
{
    // Each mismatching count adds its own problem, so up to three; the pack's unsigned count is
    // widened to 64 bits before comparing.
    for (auto [singular, plural, declared, held] :
        {std::tuple {"struttura", "strutture", manifest.structureCount, pack.structureCount()},
            std::tuple {"triangolo", "triangoli", manifest.triangleCount, pack.triangleCount()},
            std::tuple {"vertice", "vertici", manifest.vertexCount, pack.vertexCount()}})
        if (declared != static_cast<std::int64_t>(held))
            problems.push_back({Kind::manifest,
                "il manifest dichiara " + countText(declared, singular, plural) + ", il pack ne contiene "
                    + std::to_string(held)});
}

bool isFinitePosition(const PackVertex& vertex)
{
    return isFinite(Float3 {vertex.px, vertex.py, vertex.pz});
}

void addGeometryProblems(const MeshPack& pack, const std::optional<DatasetManifest>& manifest, Depth depth,
    std::vector<Problem>& problems)
{
    // The manifest's counts are compared only when the manifest was read and the depth is
    // everyVertex.
    if (manifest && depth == Depth::everyVertex)
        addCountProblems(*manifest, pack, problems);
    // A non-finite box frames the camera nowhere: the viewport would stay empty.
    if (!isFinite(pack.boundsMin()) || !isFinite(pack.boundsMax()))
        problems.push_back({Kind::geometry, "i limiti del pack non sono numeri finiti (NaN o infinito)"});
    // Below this point every vertex of the pack is read.
    if (depth == Depth::bounds)
        return;
    // One problem sums up all broken vertices; countText picks the singular wording when exactly
    // one is found.
    auto broken = std::ranges::count_if(
        pack.vertices(), [](const PackVertex& vertex) { return !isFinitePosition(vertex); });
    if (broken > 0)
        problems.push_back({Kind::geometry,
            countText(broken, "vertice del pack ha", "vertici del pack hanno")
                + " coordinate non finite (NaN o infinito)"});
}

// The verdict is the one judgement of damage: where it finds any, no other
// check reads through it.
void addDatabaseProblems(
    const AnatomyDB& db, const MeshPack* pack, Depth depth, std::vector<Problem>& problems)
{
    // A userRowsDamaged verdict becomes Kind::userRows, which require() turns into
    // DamagedUserRows; any other damage is Kind::verdict.
    if (const auto verdict = db.verdict(); !verdict.clean()) {
        const auto kind
            = verdict.kind == DatabaseVerdict::Kind::userRowsDamaged ? Kind::userRows : Kind::verdict;
        problems.push_back({kind, verdict.line()});
        return;
    }
    // A schema the rest cannot rely on also ends the database checks.
    if (auto problem = db.schemaProblem()) {
        problems.push_back(
            {Kind::database, "il database non è un database anatomico utilizzabile: " + *problem});
        return;
    }
    if (depth == Depth::bounds)
        return;
    // Imports write UTF-8. A database in another encoding still opens where
    // it is installed already, but none comes in, nor goes out again in an archive.
    if (const auto encoding = db.textEncoding(); encoding != "UTF-8")
        problems.push_back({Kind::database,
            "il database usa la codifica " + (encoding.empty() ? std::string("sconosciuta") : encoding)
                + " invece di UTF-8"});
    // The pack is null when it failed to open in the folder overload.
    if (!pack)
        return; // without a pack no mesh index can be judged
    // The pack's structure count is passed as the bound against which each structure's mesh is
    // judged.
    const auto outside = db.structuresOutsidePack(static_cast<std::int64_t>(pack->structureCount()));
    if (outside > 0)
        problems.push_back({Kind::database,
            countText(outside, "struttura del database indica", "strutture del database indicano")
                + " una mesh che il pack non contiene"});
    std::ranges::move(structureCountProblems(db, pack->structureCount()), std::back_inserter(problems));
}

} // namespace

// A pack with no structures is reported, and the database's structure total is still compared with
// zero. The total sums every system's count: for 40 and 60 against a pack of 98, one database
// problem reads "dichiara 100 ... ne contiene 98".
std::vector<Problem> structureCountProblems(const AnatomyDB& db, std::size_t packStructures)
{
    std::vector<Problem> found;
    if (packStructures == 0)
        found.push_back({Kind::geometry, "pack senza strutture"});
    std::int64_t meshed = 0;
    for (const auto& [system, count] : db.countsBySystem())
        meshed += count;
    if (meshed != static_cast<std::int64_t>(packStructures))
        found.push_back({Kind::database,
            "il database dichiara " + std::to_string(meshed)
                + " strutture con geometria, il pack ne contiene " + std::to_string(packStructures)});
    return found;
}

// Problems come in order: manifest, geometry, database; a pack that fails to open leaves the
// pointer null, so the mesh-index checks are skipped.
std::vector<Problem> problems(const fs::path& folder, std::string_view id, Depth depth)
{
    std::vector<Problem> found;
    const auto manifest = readManifest(folder, id, found);
    std::unique_ptr<MeshPack> pack;
    try {
        pack = std::make_unique<MeshPack>(folder / AppPaths::packFileName);
        addGeometryProblems(*pack, manifest, depth, found);
    } catch (const MeshPackError& error) {
        found.push_back({Kind::packUnreadable, "il pack non si apre: " + clause(error.what())});
    }
    try {
        AnatomyDB db(folder / AppPaths::databaseFileName, true);
        addDatabaseProblems(db, pack.get(), depth, found);
    } catch (const DBError& error) {
        found.push_back({Kind::database, "il database non si apre: " + error.reason()});
    }
    return found;
}

std::vector<Problem> problems(
    const MeshPack& pack, const AnatomyDB& db, const fs::path& folder, std::string_view id, Depth depth)
{
    std::vector<Problem> found;
    // readManifest runs first and appends its problems before any geometry problem.
    addGeometryProblems(pack, readManifest(folder, id, found), depth, found);
    addDatabaseProblems(db, &pack, depth, found);
    return found;
}

// The problem's clause is followed here by the message's own full stop; the id is masked in the
// sentence and shell-quoted in the command.
Unusable::Unusable(std::string_view id, const Problem& first)
    : std::runtime_error("Il dataset " + InvisibleCharacters::masked(id) + " non è utilizzabile: "
        + first.text + ". Per i dettagli: mrvtool verify --id " + ShellWord::quoted(id))
{
}

void require(
    const MeshPack& pack, const AnatomyDB& db, const fs::path& folder, std::string_view id, Depth depth)
{
    // Damaged user rows outrank every other problem, wherever they stand in the list; otherwise
    // only the first problem reaches the message.
    const auto found = problems(pack, db, folder, id, depth);
    if (std::ranges::any_of(found, [](const Problem& problem) { return problem.kind == Kind::userRows; }))
        throw DamagedUserRows(id);
    if (!found.empty())
        throw Unusable(id, found.front());
}

DamagedUserRows::DamagedUserRows(std::string_view id)
    : std::runtime_error("Impossibile aprire il dataset " + InvisibleCharacters::masked(id)
        + ": annotazioni, segnalibri o viste salvate del database sono danneggiati. Un nuovo import o "
          "download del dataset trasferisce ciò che si può leggere e conserva il resto in un file a parte.")
{
}

} // namespace morvena::DatasetCheck
