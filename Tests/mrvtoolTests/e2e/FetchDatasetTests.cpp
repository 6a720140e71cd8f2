/*
 * End-to-end tests of fetch-dataset, run with two separate sandboxes. In the publisher sandbox, a
 * TestDataset is installed and pack-dataset writes it into a folder that a TestHttpServer serves;
 * the user sandbox then runs fetch-dataset against that server's catalog.json. publish must run
 * before fetch, because fetch reads the catalog that publish writes. A test may set
 * declaredStructures or beforePacking first to alter the installed dataset before it is packed.
 * The tests compare exit status, printed lines, installed files and database rows, and the
 * server's request log. They check that the user's notes, bookmarks, saved views and kept damaged
 * databases survive each replacement, and that every failure leaves the installed dataset as it
 * was.
 */
#include "AnatomyCore/Archive/DatasetArchive.h"
#include "AnatomyCore/Download/DatasetCatalog.h"
#include "AnatomyCore/Download/HttpTransfer.h"
#include "DatabaseDamages.h"
#include "DatasetFixtures.h"
#include "TestHttpServer.h"
#include "ToolSandbox.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace morvena::test {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAre;

// A dataset published by pack-dataset into a folder that the tests' HTTP server serves.
class FetchDataset : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The served folder must exist before the server starts on it, so that pack-dataset has a
        // place to write and catalog requests have a root.
        fs::create_directories(served);
        server = std::make_unique<TestHttpServer>(served);
    }

    // The dataset is installed in the publisher's data home. The manifest edit and then the
    // beforePacking hook run on that installed folder, in that order, before it is packed with
    // this server's address as base URL, so the catalog's archive link points back at the server.
    void publish(TestDataset dataset = sampleDataset())
    {
        auto folder = dataset.install(publisher.dataHome());
        // Overwriting structureCount makes the manifest disagree with the pack, which the refusal
        // test at the end relies on.
        if (declaredStructures)
            editManifest(folder, [this](auto& manifest) { manifest.structureCount = *declaredStructures; });
        if (beforePacking)
            beforePacking(folder);
        auto base = server->address("");
        // The root address loses its last character before it becomes --base-url; the first test
        // then finds the archive at server->address("test-dataset-r1.mrvz").
        base.pop_back();
        auto packed = publisher.run(
            {"pack-dataset", "--id", dataset.id(), "--out", served.string(), "--base-url", base});
        // An ASSERT inside a void helper only returns from publish; the calling test goes on and
        // then fails on a missing catalog rather than here.
        ASSERT_EQ(packed.status, 0) << packed.err;
    }

    // Parses the served catalog so that tests can read entry ids or change an entry;
    // replaceCatalog writes it back as JSON, and the next fetch reads that.
    DatasetCatalog catalog() const { return DatasetCatalog::decode(readFile(served / "catalog.json")); }
    void replaceCatalog(const DatasetCatalog& changed) const
    {
        writeFile(served / "catalog.json", nlohmann::json(changed).dump());
    }

    // catalogPath may carry a query such as "?status=500", which the failure test uses to get that
    // status back from the server; extra arguments go after the catalog address.
    ToolSandbox::Result fetch(
        std::vector<std::string> extra = {}, const std::string& catalogPath = "catalog.json")
    {
        std::vector<std::string> arguments {"fetch-dataset", "--catalog", server->address(catalogPath)};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return user.run(arguments);
    }

    // True as soon as any logged request names a .mrvz file, which shows that fetch got as far as
    // the archive download; the failure test deletes the log before each case so that earlier
    // cases do not count.
    bool archiveRequested() const
    {
        for (const auto& request : server->requests())
            if (request.find(".mrvz") != std::string::npos)
                return true;
        return false;
    }

    // Two sandboxes give the publisher and the user separate data homes, so nothing installed on
    // one side can show up on the other by accident.
    ToolSandbox publisher;
    ToolSandbox user;
    fs::path served = publisher.root() / "served";
    std::unique_ptr<TestHttpServer> server;
    // Empty by default; when set, publish writes it into the manifest as the structure count.
    std::optional<std::int64_t> declaredStructures;
    // Runs on the installed folder just before pack-dataset, e.g. to put a publisher-only note
    // into the database that is about to be packed.
    std::function<void(const fs::path&)> beforePacking;
};

TEST_F(FetchDataset, publishedDatasetArrivesWholeInAnotherHome)
{
    publish();
    auto result = fetch();
    ASSERT_EQ(result.status, 0) << result.err;

    const auto installed = user.datasetFolder("test-dataset");
    // Expected output in order: catalog address, title with structure count, archive address, size
    // line, install folder, then one check line each for manifest, pack and database.
    EXPECT_THAT(lines(result.out),
        ElementsAre("Catalogo: " + server->address("catalog.json"),
            "Dataset:  Dataset di prova — 5 strutture",
            "Archivio: " + server->address("test-dataset-r1.mrvz"),
            StartsWith("          0 MB da scaricare, "), "✓ installato in " + installed.string(),
            "  manifest   Dataset di prova 1", StartsWith("  pack       5 strutture, "),
            "  database   5 strutture classificate"));
    // stderr holds progress lines rewritten in place with carriage returns and padded to equal
    // width; only the final one ends with a newline.
    EXPECT_THAT(result.err,
        EndsWith("\r[100%] download\r[ 93%] verifica SHA-256   \r[ 97%] installazione      "
                 "\r[100%] completato         \n"));

    const auto original = publisher.datasetFolder("test-dataset");
    // The geometry pack and the manifest must arrive byte for byte, and the database must have
    // equal structure rows.
    for (const char* file : {"geometry.mrvpack", "manifest.json"})
        EXPECT_EQ(readFile(installed / file), readFile(original / file)) << file;
    EXPECT_EQ(AnatomyDB(installed / "anatomy.sqlite", true).allStructures(),
        AnatomyDB(original / "anatomy.sqlite", true).allStructures());
    auto verified = user.run({"verify", "--id", "test-dataset"});
    EXPECT_EQ(verified.status, 0) << verified.out << verified.err;

    // The same left view is rendered in both homes; equal PNG bytes show that the fetched dataset
    // draws exactly like the published one.
    const std::vector<std::string> render {"render", "--id", "test-dataset", "--width", "160", "--height",
        "120", "--view", "left", "--systems", "scheletro,muscoli,cuore", "--out"};
    auto withOut = [&](const ToolSandbox& sandbox) {
        auto arguments = render;
        arguments.push_back((sandbox.root() / "view.png").string());
        return arguments;
    };
    ASSERT_EQ(publisher.run(withOut(publisher)).status, 0);
    auto rendered = user.run(withOut(user));
    ASSERT_EQ(rendered.status, 0) << rendered.err;
    EXPECT_FALSE(readFile(user.root() / "view.png").empty());
    EXPECT_EQ(readFile(user.root() / "view.png"), readFile(publisher.root() / "view.png"));
}

// The user's notes, bookmarks and saved views survive a new import and a
// download of the dataset, those of a structure the new version lacks in the
// file of unplaced rows, which the download carries on; the publisher's own
// stay with the publisher.
TEST_F(FetchDataset, theUsersRowsSurviveImportsAndDownloadsAndThePublishersStayHome)
{
    const auto model = user.workFolder() / "modello.obj";
    // Each import writes a one-triangle OBJ whose object name gives the structure id; importing
    // "Osso" yields the id osso that the rows below use.
    auto import = [&](const std::string& object) {
        writeFile(model, "o " + object + "\nv 0 0 0\nv 9 0 0\nv 0 9 0\nf 1 2 3\n");
        return user.run({"import", "--input", model.string(), "--id", "test-dataset", "--name", "Mio",
            "--license", "CC0", "--attribution", "io"});
    };
    ASSERT_EQ(import("Osso").status, 0);
    const auto database = user.datasetFolder("test-dataset") / "anatomy.sqlite";
    {
        // The scope closes this database handle before the second import replaces the dataset.
        AnatomyDB db(database);
        db.setNote("mia nota", "osso");
        db.toggleBookmark("osso");
        db.saveView("mia vista", "{}");
    }
    // The model now holds only "Altro", so osso is gone: its note and bookmark must move to the
    // file of unplaced rows, while the saved view stays in the database.
    ASSERT_EQ(import("Altro").status, 0);
    beforePacking
        = [](const fs::path& folder) { AnatomyDB(folder / "anatomy.sqlite").setNote("privata", "FMA7088"); };
    publish();
    auto fetched = fetch();
    ASSERT_EQ(fetched.status, 0) << fetched.err;

    AnatomyDB db(database, true);
    EXPECT_TRUE(db.structure("FMA7088"));
    // FMA7088 exists after the download but has no note, so the publisher's note did not travel
    // with it.
    EXPECT_EQ(db.note("FMA7088"), std::nullopt);
    EXPECT_EQ(
        unplacedRows(database.parent_path()), (std::vector<std::string> {"note osso", "bookmark osso"}));
    ASSERT_EQ(db.savedViews().size(), 1u);
    EXPECT_EQ(db.savedViews()[0].name, "mia vista");
    EXPECT_EQ(AnatomyDB(publisher.datasetFolder("test-dataset") / "anatomy.sqlite", true).note("FMA7088"),
        "privata");
    fs::create_directory(user.root() / "estratto");
    // Extracting the archive itself shows that the private note was never packed at all, rather
    // than dropped during installation.
    DatasetArchive::extract(served / "test-dataset-r1.mrvz", user.root() / "estratto");
    EXPECT_EQ(AnatomyDB(user.root() / "estratto" / "anatomy.sqlite", true).note("FMA7088"), std::nullopt);
}

// A kill between the two renames of a swap that cannot exchange folders, and a
// dataset installed under an id refused since, its manifest cut or set aside
// by such a kill, cost the user nothing: the dataset is listed, and a plain
// import keeps its rows. Rows on ids derived before ids left out invisible
// characters follow the structure whose name gave the id; a structure the
// model lacks keeps its row in the file of unplaced rows.
TEST_F(FetchDataset, theUsersRowsOutliveAKillBetweenTheRenamesIdsRefusedSinceAndTheIdRule)
{
    // Simulates a kill during the swap: a full copy sits under .<id>.incoming and the original has
    // moved to .<id>.previous, so nothing is left under the id itself.
    const auto killedBetweenTheRenames = [](const fs::path& folder) {
        const auto datasets = folder.parent_path();
        const auto id = folder.filename().string();
        fs::copy(folder, datasets / ("." + id + ".incoming"), fs::copy_options::recursive);
        fs::rename(folder, datasets / ("." + id + ".previous"));
    };
    const std::string refusedSince = "cuore\u3164umano";
    // How list is expected to print the refused id: escaped, with a shell-quoted byte form after
    // it.
    const std::string listedRefusedSince = "cuore?umano $'cuore\\xe3\\x85\\xa4umano'";
    const struct {
        std::string name;
        std::string id;
        std::string listed;
        std::function<void(const fs::path&)> leave;
    } cases[] = {
        {"killed between the renames", "test-dataset", "test-dataset", killedBetweenTheRenames},
        {"id refused since", refusedSince, listedRefusedSince, [](auto&) {}},
        {"id refused since, killed between the renames", refusedSince, listedRefusedSince,
            killedBetweenTheRenames},
        {"id refused since, its manifest cut", refusedSince, listedRefusedSince,
            [](const fs::path& folder) { writeFile(folder / "manifest.json", "{\"id\": \"cuore"); }},
    };
    const auto model = user.workFolder() / "modello.obj";
    writeFile(model,
        "o Osso\nv 0 0 1\nv 9 0 1\nv 0 9 1\nf 1 2 3\n"
        "o Os\u200bso\nv 0 0 2\nv 9 0 2\nv 0 9 2\nf 4 5 6\n"
        "o Femore\u200bsinistro\nv 0 0 0\nv 9 0 0\nv 0 9 0\nf 7 8 9\n");
    // Each old row's id, its structure's name, and the id it ends on.
    const struct {
        std::string old, name, now;
    } oldRows[] = {
        {"femore\u200bsinistro", "Femore\u200bsinistro", "femoresinistro"}, {"osso", "Osso", "osso"},
        {"os\u200bso", "Os\u200bso", "osso_1"}, // two names that differ by one U+200B
    };
    for (const auto& [name, id, listed, leave] : cases) {
        SCOPED_TRACE(name);
        ToolSandbox sandbox;
        // The structures of an import made before ids left out what shows nothing.
        auto installed = sampleDataset(id);
        // Structures under the old ids, which still contain U+200B, are added beside the sample's
        // five.
        for (const auto& [old, name, now] : oldRows)
            installed.add(old, name, AnatomySystem::skeletal, ellipsoidMesh({0, 0, 0}, {5, 5, 5}));
        const auto folder = installed.install(sandbox.dataHome());
        {
            AnatomyDB db(folder / "anatomy.sqlite");
            // The heart's note must end up among the unplaced rows, because the model has no
            // FMA7088.
            db.setNote("la nota da non perdere", "FMA7088");
            db.toggleBookmark("femore\u200bsinistro");
            db.toggleBookmark("os\u200bso");
            for (const auto& [old, name, now] : oldRows)
                db.setNote(old, old);
        }
        leave(folder);

        // The import replaces the dataset whichever way leave damaged it, and must keep every row
        // in the process.
        auto imported = sandbox.run({"import", "--input", model.string(), "--id", id, "--name", "Mio",
            "--license", "CC0", "--attribution", "io"});
        ASSERT_EQ(imported.status, 0) << imported.err;
        AnatomyDB db(folder / "anatomy.sqlite", true);
        EXPECT_EQ(db.note("FMA7088"), std::nullopt);
        EXPECT_EQ(unplacedRows(folder), std::vector<std::string> {"note FMA7088"});
        for (const auto& [old, name, now] : oldRows) {
            EXPECT_EQ(db.note(now), old);
            if (now != old) {
                EXPECT_EQ(db.note(old), std::nullopt);
            }
        }
        // The two bookmarks follow their structures to femoresinistro and osso_1.
        EXPECT_THAT(db.bookmarks(), UnorderedElementsAre("femoresinistro", "osso_1"));
        const auto list = sandbox.run({"list"});
        // list must show the dataset exactly once, under its escaped id, with nothing on stderr,
        // whatever leave did to it.
        EXPECT_THAT(lines(list.out), ElementsAre(StartsWith(listed + "\tMio\t")));
        EXPECT_EQ(list.err, "");
    }
}

// The rows of the user's tables a dataset's folder holds, in its database or
// in its file of unplaced rows.
RowCounts handedOver(const fs::path& folder)
{
    // Counts the user rows in the database, then adds each unplaced row by kind: a row starting
    // with "note " adds a note, and any other row adds a bookmark.
    auto counts = userRowCounts(folder / "anatomy.sqlite");
    for (const auto& row : unplacedRows(folder))
        ++(row.starts_with("note ") ? counts.notes : counts.bookmarks);
    return counts;
}

std::vector<fs::path> keptFiles(const fs::path& folder)
{
    std::vector<fs::path> kept;
    // Looks only at the folder's top level and keeps entries named with the prefix under which
    // damaged databases are set aside.
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().starts_with("anatomy-danneggiato-"))
            kept.push_back(entry.path());
    return kept;
}

// A damaged installed database goes to no import and no download: what SQLite
// can still read of the user's rows is handed over on its ids (here ids no
// structure has, so to the file of unplaced rows), the file stays in the new
// folder as it was found, the user is told where, and every later replacement
// carries both on, while pack-dataset leaves them out and verify names them.
TEST_F(FetchDataset, aDamagedInstalledDatabaseIsKeptThroughImportsAndDownloads)
{
    // Publishing first gives the fetch-dataset replacement a catalog to download.
    publish();
    const auto model = user.workFolder() / "modello.obj";
    const auto import = [&](const ToolSandbox& sandbox) {
        writeFile(model, "o Osso\nv 0 0 0\nv 9 0 0\nv 0 9 0\nf 1 2 3\n");
        return sandbox.run({"import", "--input", model.string(), "--id", "test-dataset", "--name", "Mio",
            "--license", "CC0", "--attribution", "io"});
    };
    const auto download = [&](const ToolSandbox& sandbox) {
        return sandbox.run({"fetch-dataset", "--catalog", server->address("catalog.json")});
    };
    const std::pair<std::string, std::function<ToolSandbox::Result(const ToolSandbox&)>> replacements[]
        = {{"import", import}, {"fetch-dataset", download}};
    // Damages to the whole database file and damages to the user's tables alone run in the same
    // loop.
    auto damages = databaseDamages();
    std::ranges::move(userTableDamages(), std::back_inserter(damages));
    for (const auto& damage : damages) {
        for (const auto& [command, replace] : replacements) {
            const auto label = damage.name + " / " + command;
            // Each damage and replacement pair gets a fresh sandbox, so kept files from earlier
            // pairs cannot leak in.
            ToolSandbox sandbox;
            ASSERT_EQ(import(sandbox).status, 0) << label;
            const auto folder = sandbox.datasetFolder("test-dataset");
            writeUserRows(folder / "anatomy.sqlite");
            // apply returns the counts of notes, bookmarks and views that are still readable; the
            // damaged bytes are saved so the kept file can be compared against them.
            const auto readable = damage.apply(folder / "anatomy.sqlite");
            const auto damaged = readFile(folder / "anatomy.sqlite");

            auto replaced = replace(sandbox);
            ASSERT_EQ(replaced.status, 0) << label << replaced.err;
            const auto kept = keptFiles(folder);
            ASSERT_EQ(kept.size(), 1u) << label;
            EXPECT_THAT(
                kept[0].filename().string(), MatchesRegex("anatomy-danneggiato-[0-9]{8}-[0-9]{6}\\.sqlite"));
            EXPECT_TRUE(readFile(kept[0]) == damaged) << label;
            const auto said = lines(replaced.out);
            // count is compared with a bool, so import must print the line that matching to
            // structures was not tried exactly once, and fetch-dataset must not print it at all.
            EXPECT_EQ(
                std::ranges::count(said,
                    "  associazione alle strutture non tentata: il database installato è danneggiato; ogni "
                    "riga resta sul suo identificativo"),
                command == "import")
                << label;
            EXPECT_THAT(said,
                Contains("Il database installato era danneggiato: trasferite "
                    + std::to_string(readable.notes) + " annotazioni, " + std::to_string(readable.bookmarks)
                    + " segnalibri e " + std::to_string(readable.views)
                    + " viste salvate; il file originale, con ciò che non si è potuto leggere, è conservato "
                      "in "
                    + kept[0].string() + "."))
                << label;
            // Every readable row must end up either in the new database or in the file of unplaced
            // rows.
            EXPECT_EQ(handedOver(folder), readable) << label;

            // Two more replacements, now on a healthy database, must not mention damage and must
            // carry the same kept file and the same rows on unchanged.
            for (int again = 0; again < 2; ++again) {
                auto healthy = replace(sandbox);
                ASSERT_EQ(healthy.status, 0) << label << healthy.err;
                EXPECT_THAT(healthy.out, Not(HasSubstr("danneggiato"))) << label;
                EXPECT_EQ(keptFiles(folder), kept) << label;
                EXPECT_TRUE(readFile(kept[0]) == damaged) << label;
                EXPECT_EQ(handedOver(folder), readable) << label;
            }
            auto verified = sandbox.run({"verify", "--id", "test-dataset"});
            EXPECT_EQ(verified.status, 0) << label << verified.out;
            std::vector<std::string> named {
                "File conservato di un database danneggiato: " + kept[0].string()};
            // verify names the file of unplaced rows only when some note or bookmark could be
            // read; views alone do not create it.
            if (readable.notes + readable.bookmarks > 0)
                named.push_back("File delle righe dell'utente che nessuna struttura mostra: "
                    + (folder / "righe-non-collocate.json").string());
            EXPECT_THAT(lines(verified.out), testing::IsSupersetOf(named)) << label;
            // A dataset packed from this folder must leave out both the kept file and the file of
            // unplaced rows.
            auto packed = sandbox.run({"pack-dataset", "--id", "test-dataset", "--out",
                (sandbox.root() / "pubblicato").string(), "--base-url", "https://example.org"});
            ASSERT_EQ(packed.status, 0) << label << packed.err;
            fs::create_directory(sandbox.root() / "estratto");
            DatasetArchive::extract(
                sandbox.root() / "pubblicato" / "test-dataset-r1.mrvz", sandbox.root() / "estratto");
            EXPECT_TRUE(keptFiles(sandbox.root() / "estratto").empty()) << label;
            EXPECT_FALSE(fs::exists(sandbox.root() / "estratto" / "righe-non-collocate.json")) << label;
        }
    }
}

TEST_F(FetchDataset, firstEntryUnlessAnIDIsGiven)
{
    publish();
    publish(sampleDataset("larger-one"));
    // Both entries have equal structure counts, so the catalog order follows the order of
    // publication.
    auto entries = catalog();
    ASSERT_EQ(entries.datasets.size(), 2u);
    // Equal counts: the later publication comes second, so the first is test-dataset.
    auto first = fetch();
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_TRUE(fs::exists(user.datasetFolder(entries.datasets[0].id)));
    EXPECT_FALSE(fs::exists(user.datasetFolder(entries.datasets[1].id)));

    auto chosen = fetch({"--id", entries.datasets[1].id});
    ASSERT_EQ(chosen.status, 0) << chosen.err;
    EXPECT_TRUE(fs::exists(user.datasetFolder(entries.datasets[1].id)));
}

TEST_F(FetchDataset, wrongDigestKeepsTheInstalledDataset)
{
    publish();
    ASSERT_EQ(fetch().status, 0);
    const auto installed = user.datasetFolder("test-dataset");
    writeFile(installed / "mine.txt", "note dell'utente");
    auto changed = catalog();
    // The entry's digest is overwritten with a value different from the archive's, so the fetch
    // must stop at the SHA-256 step.
    changed.datasets[0].sha256 = std::string(64, '0');
    replaceCatalog(changed);

    auto result = fetch();
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(
        result.err, HasSubstr("\r[ 93%] verifica SHA-256   \nErrore: L'archivio scaricato non corrisponde"));
    EXPECT_THAT(result.err, EndsWith("\n"));
    // The user's own file in the installed folder is untouched, so the failed fetch did not
    // replace the folder.
    EXPECT_EQ(readFile(installed / "mine.txt"), "note dell'utente");
    // Four lines: catalog, dataset, archive and size, and none of the installation lines.
    EXPECT_EQ(lines(result.out).size(), 4u) << "no installation lines";
}

TEST_F(FetchDataset, catalogAndArchiveFailuresEndWithTheirMessages)
{
    publish();
    auto published = catalog();
    struct Case {
        std::string name;
        std::function<void()> prepare;
        std::vector<std::string> arguments;
        std::string catalogPath;
        std::string message;
        bool fetchesArchive;
    };
    // Each prepare step edits a copy of the published entry, so every case starts from the catalog
    // as published and not from the previous case's edit.
    auto withEntry = [&](auto change) {
        return [&, change] {
            auto changed = published;
            change(changed.datasets[0]);
            replaceCatalog(changed);
        };
    };
    // Only the missing-archive case reaches an archive request; the others fail on the catalog or
    // on its entry before any .mrvz is requested.
    const std::vector<Case> cases {
        {"unknown id", [] {}, {"--id", "nessuno"}, "catalog.json", "Dataset nessuno assente dal catalogo.",
            false},
        {"server error", [] {}, {}, "catalog.json?status=500",
            "Il catalogo dei dataset ha risposto con stato 500. Riprova fra poco.", false},
        {"empty catalog", [&] { replaceCatalog({.formatVersion = 1, .datasets = {}}); }, {}, "catalog.json",
            "Il catalogo non elenca dataset.", false},
        {"missing archive", withEntry([&](auto& entry) { entry.archive = server->address("assente.mrvz"); }),
            {}, "catalog.json", "Il server ha risposto con stato 404 scaricando l'archivio.", true},
        {"hostile id", withEntry([](auto& entry) { entry.id = "../fuori"; }), {}, "catalog.json",
            "Identificativo di dataset non valido \"../fuori\"", false},
        {"plain http archive elsewhere",
            withEntry([](auto& entry) { entry.archive = "http://192.0.2.1/a.mrvz"; }), {}, "catalog.json",
            "Indirizzo dell'archivio rifiutato: " + std::string(HttpTransfer::permittedAddressesText) + ".",
            false},
    };
    for (const auto& failure : cases) {
        SCOPED_TRACE(failure.name);
        // Deleting the log clears the server's record of requests, so archiveRequested sees only
        // this case's traffic.
        fs::remove(served / "requests.log");
        failure.prepare();
        auto result = fetch(failure.arguments, failure.catalogPath);
        EXPECT_EQ(result.status, 1);
        EXPECT_THAT(result.err, HasSubstr("\nErrore: " + failure.message));
        EXPECT_EQ(archiveRequested(), failure.fetchesArchive);
        // No case may leave an installed dataset behind.
        EXPECT_FALSE(fs::exists(user.datasetFolder("test-dataset")));
    }
    // The entry id "../fuori" must not have created a folder outside the datasets' own folder.
    EXPECT_FALSE(fs::exists(user.root() / "data" / "Morvena" / "fuori"));
}

// The refusal names the exception that the tests' own server relies on.
TEST_F(FetchDataset, plainHttpCatalogElsewhereIsRefusedWithWhatIsAllowed)
{
    auto result = user.run({"fetch-dataset", "--catalog", "http://192.0.2.1/catalog.json"});
    EXPECT_EQ(result.status, 1);
    // The refusal text lists what is allowed, including http to this computer, which is the case
    // the tests' own server depends on.
    EXPECT_THAT(result.err,
        EndsWith("\nErrore: Indirizzo rifiutato: sono ammessi solo indirizzi https, e http soltanto verso "
                 "questo computer (localhost, 127.0.0.1, [::1]).\n"));
}

// A manifest whose counts are not its pack's is refused before the swap: the
// installed version stays, and verify finds the same fault where it was made.
TEST_F(FetchDataset, packThatDisagreesWithItsManifestIsRefusedBeforeInstalling)
{
    publish();
    ASSERT_EQ(fetch().status, 0);
    const auto installed = user.datasetFolder("test-dataset");
    const auto manifest = readFile(installed / "manifest.json");
    const auto listed = user.run({"list"}).out;

    // The second publication declares 277 structures for a pack of five.
    declaredStructures = 277;
    publish();
    auto result = fetch();
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.out, Not(HasSubstr("✓ installato")));
    EXPECT_THAT(result.err,
        EndsWith("\nErrore: L'archivio del dataset test-dataset non contiene un dataset utilizzabile: il "
                 "manifest dichiara 277 strutture, il pack ne contiene 5. Il dataset installato resta "
                 "com'era.\n"));
    // The installed manifest and the list output are unchanged, so the refusal came before any
    // swap.
    EXPECT_EQ(readFile(installed / "manifest.json"), manifest);
    EXPECT_EQ(user.run({"list"}).out, listed);
    EXPECT_THAT(listed, HasSubstr("\t5 strutture\t"));

    // The publisher's own verify reports the same mismatch in the folder that was packed.
    auto verified = publisher.run({"verify", "--id", "test-dataset"});
    EXPECT_EQ(verified.status, 1);
    EXPECT_THAT(
        verified.out + verified.err, HasSubstr("il manifest dichiara 277 strutture, il pack ne contiene 5"));
}

} // namespace
} // namespace morvena::test
