/*
 * Runs AppModel's background jobs (downloads, BodyParts3D imports and generic imports) against
 * real datasets with a GL renderer, then checks what the model published along the way. GLJobModel
 * listens to the model's changed signal and keeps every phase, every download stage kind, and the
 * number of installed datasets at the moment Loading begins. waitUntilSettled pumps posted calls
 * until the model is Ready or Failed. Each test starts a job, waits, and compares this recorded
 * history, the loaded manifest and fixture.notices with what the job should produce.
 */
#include "../../mrvtoolTests/e2e/DatabaseDamages.h"
#include "../JobTestSupport.h"
#include "GLModel.h"
#include "SyntheticRelease.h"

using namespace morvena;
using namespace morvena::test;
using Kind = DatasetDownload::Stage::Kind;
namespace fs = std::filesystem;

namespace {

// A model over real datasets recording every phase and every stage it shows.
struct GLJobModel : GLModel {
    GLJobModel()
    {
        // The model exists only after create(), so the connection has to follow it.
        create();
        QObject::connect(model.get(), &AppModel::changed, [this](AppModel::Field field) {
            if (field == AppModel::Field::phase)
                phases.push_back(model->phase());
            // A cleared stage is not recorded, so the list holds only the stages that were shown.
            if (field == AppModel::Field::downloadStage && model->downloadStage())
                stages.push_back(model->downloadStage()->kind);
            // Recording the installed count as loading starts shows whether the dataset was listed
            // before it was loaded.
            if (field == AppModel::Field::phase && holds<AppModel::Loading>(*model))
                installedWhenLoading = model->installedDatasets().size();
        });
    }

    bool waitUntilSettled()
    {
        // Passes on whether the model settled at all, so a hung job fails the ASSERT instead of
        // the comparisons that follow it.
        return runPostedCallsUntil(
            [this] { return holds<AppModel::Ready>(*model) || holds<AppModel::Failed>(*model); });
    }

    std::vector<AppModel::Phase> phases;
    std::vector<Kind> stages;
    std::size_t installedWhenLoading = 0;
};

// Folds runs of equal kinds, so {downloading, downloading, verifying, downloading} becomes
// {downloading, verifying, downloading}; repeated progress updates drop out and the order stays.
std::vector<Kind> withoutRepeats(const std::vector<Kind>& kinds)
{
    std::vector<Kind> folded;
    for (auto kind : kinds)
        if (folded.empty() || folded.back() != kind)
            folded.push_back(kind);
    return folded;
}

} // namespace

TEST(AppModelDownloadLoad, aFinishedDownloadListsTheDatasetThenLoadsIt)
{
    GLJobModel fixture;
    DatasetServer datasets;
    auto& model = *fixture.model;
    model.downloadDataset(datasets.publish(boxDataset("cubo", {{"FMA1", AnatomySystem::skeletal}})));
    ASSERT_TRUE(fixture.waitUntilSettled());
    ASSERT_TRUE(holds<AppModel::Ready>(model)) << failure(model);
    EXPECT_EQ(withoutRepeats(fixture.stages),
        (std::vector {Kind::preparing, Kind::downloading, Kind::verifying, Kind::installing, Kind::done}));
    EXPECT_FALSE(model.downloadStage());
    // Exactly one dataset was already installed when Loading began.
    EXPECT_EQ(fixture.installedWhenLoading, 1u);
    EXPECT_EQ(model.manifest()->id, "cubo");
    // The download leaves no temporary incoming folders behind.
    EXPECT_FALSE(hasIncomingFolders());
}

// The release as users unpack it: metadata two levels down, the OBJ files in a
// sibling folder, and hidden companions from another system's archiver.
TEST(AppModelImportLoad, aBodyParts3DImportShowsEveryReportThenLoadsTheDataset)
{
    GLJobModel fixture;
    auto& model = *fixture.model;
    SyntheticRelease release;
    TemporaryFolder chosen;
    fs::create_directories(chosen / "BodyParts3D");
    fs::copy(release.metadata.path(), chosen / "BodyParts3D/metadati", fs::copy_options::recursive);
    fs::copy(release.objFolder.path(), chosen / "isa_BP3D_4.0_obj", fs::copy_options::recursive);
    // A hidden companion that the importer must ignore.
    writeFile(chosen / "__MACOSX/._FJ0001.obj", "attributi");

    std::vector<ImportProgress> expected;
    BodyParts3DImporter::Options options = release.options("confronto");
    // The importer is run directly on the same release to get the reference reports the model
    // should relay.
    BodyParts3DImporter(options).run([&](const ImportProgress& report) { expected.push_back(report); });

    model.importBodyParts3D(chosen.path());
    ASSERT_TRUE(fixture.waitUntilSettled());
    ASSERT_TRUE(holds<AppModel::Ready>(model)) << failure(model);
    EXPECT_EQ(model.manifest()->id, "bodyparts3d-4.0");

    std::vector<ImportProgress> shown;
    for (const auto& phase : fixture.phases)
        if (const auto* importing = std::get_if<AppModel::Importing>(&phase))
            shown.push_back({importing->fraction, importing->message});
    ASSERT_FALSE(shown.empty());
    // The model's own start report comes first, and after it come exactly the importer's reports
    // in order.
    EXPECT_EQ(shown.front(), (ImportProgress {0, "Avvio importazione…"}));
    EXPECT_EQ(std::vector(shown.begin() + 1, shown.end()), expected);
    ASSERT_GE(fixture.phases.size(), 2u);
    // The phase before the last one is Loading, which shows that the import ended by loading the
    // dataset.
    EXPECT_TRUE(std::holds_alternative<AppModel::Loading>(fixture.phases[fixture.phases.size() - 2]));
}

TEST(AppModelImportLoad, aFailedImportKeepsTheLoadedDatasetAndANamedOneLoadsUnderItsID)
{
    GLJobModel fixture;
    auto& model = *fixture.model;
    fixture.sandbox.install(boxDataset("cubo", {{"FMA1", AnatomySystem::skeletal}}));
    model.load("cubo");
    ASSERT_TRUE(holds<AppModel::Ready>(model)) << failure(model);
    const auto pack = model.pack();
    const auto renderer = model.renderer();

    TemporaryFolder input;
    // An empty folder has no .obj file, so the import fails while the previous pack and renderer
    // stay loaded.
    model.importGeneric(input.path(), "Mio Modello 3D", "CC0", "Autori", "https://example.org");
    ASSERT_TRUE(fixture.waitUntilSettled());
    EXPECT_TRUE(failure(model).starts_with("Nessun file .obj trovato in ")) << failure(model);
    EXPECT_EQ(model.pack(), pack);
    EXPECT_EQ(model.renderer(), renderer);

    writeFile(input / "modello.obj", "o femore\nv 0 0 0\nv 100 0 0\nv 0 400 0\nf 1 2 3\n");
    model.importGeneric(input / "modello.obj", "Mio Modello 3D", "CC0", "Autori", "https://example.org");
    ASSERT_TRUE(fixture.waitUntilSettled());
    ASSERT_TRUE(holds<AppModel::Ready>(model)) << failure(model);
    // The id comes from the given name, lowercased and joined with hyphens.
    EXPECT_EQ(model.manifest()->id, "mio-modello-3d");
    EXPECT_NE(model.pack(), pack);
    // The first dataset stays installed beside the new one.
    EXPECT_EQ(model.installedDatasets().size(), 2u);
}

// An import or a download that kept a damaged installed database tells the
// user where, once the new dataset is loaded, in the one notice that also says
// what became of the rows: an import of a model could not find its structures.
TEST(AppModelImportLoad, aKeptDamagedDatabaseIsToldOfWhenAnImportOrADownloadEnds)
{
    // Runs once as a generic import and once as a download of the same kind of dataset.
    for (const bool downloads : {false, true}) {
        GLJobModel fixture;
        auto& model = *fixture.model;
        DatasetServer datasets;
        TemporaryFolder input;
        writeFile(input / "modello.obj", "o femore\nv 0 0 0\nv 100 0 0\nv 0 400 0\nf 1 2 3\n");
        const auto entry = datasets.publish(boxDataset("cubo", {{"FMA1", AnatomySystem::skeletal}}));
        const std::string id = downloads ? "cubo" : "mio-modello-3d";
        const auto replace = [&] {
            if (downloads)
                model.downloadDataset(entry);
            else
                model.importGeneric(input / "modello.obj", "Mio Modello 3D", "CC0", "Autori", "");
        };
        replace();
        ASSERT_TRUE(fixture.waitUntilSettled());
        ASSERT_TRUE(holds<AppModel::Ready>(model)) << failure(model);
        const auto database = AppPaths::databaseURL(id);
        auto bytes = readFile(database);
        // Overwrites the SQLite header's first 16 bytes with 16 characters of text, so the
        // installed database can no longer be opened.
        writeFile(database, bytes.replace(0, 16, "non un database!"));

        replace();
        // Waits for the notice as well as for Ready, since it is checked next.
        ASSERT_TRUE(runPostedCallsUntil([&] {
            return holds<AppModel::Failed>(model)
                || (!fixture.notices.empty() && holds<AppModel::Ready>(model));
        }));
        ASSERT_TRUE(holds<AppModel::Ready>(model)) << failure(model);
        ASSERT_EQ(fixture.notices.size(), 1u) << downloads;
        EXPECT_TRUE(fixture.notices[0].starts_with(
            "Il database installato era danneggiato: trasferite 0 annotazioni, 0 segnalibri e 0 viste "
            "salvate; il file originale, con ciò che non si è potuto leggere, è conservato in "
            + (AppPaths::datasetDirectory(id) / "anatomy-danneggiato-").string()))
            << downloads;
        // The part about associating rows with structures appears only for the import.
        EXPECT_EQ(fixture.notices[0].ends_with(
                      "\n  associazione alle strutture non tentata: il database installato è "
                      "danneggiato; ogni riga resta sul suo identificativo"),
            !downloads);
        EXPECT_EQ(model.lastMessage(), fixture.notices[0]);
    }
}

// A model imported again from the window: the notice after the load says
// where each row went; the same file again says nothing.
TEST(AppModelImportLoad, theNoticeAfterAnImportSaysWhereTheRowsWent)
{
    GLJobModel fixture;
    auto& model = *fixture.model;
    TemporaryFolder input;
    const auto import = [&](const std::string& objects) {
        writeFile(input / "modello.obj", objects);
        model.importGeneric(input / "modello.obj", "Mio Modello", "CC0", "Autori", "");
        return fixture.waitUntilSettled() && holds<AppModel::Ready>(model);
    };
    const std::string femur = "o Femore\nv 0 0 0\nv 100 0 0\nv 0 400 0\nf 1 2 3\n";
    const std::string rib = "o Costa\nv 200 0 0\nv 300 0 0\nv 200 400 0\nf 4 5 6\n";
    // Two objects are both named Costa; the note below goes on costa_2, the second of them.
    ASSERT_TRUE(import(femur + rib + "o Costa\nv 400 0 0\nv 500 0 0\nv 400 400 0\nf 7 8 9\n"));
    AnatomyDB(AppPaths::databaseURL("mio-modello")).setNote("la seconda costa", "costa_2");
    // The second Costa is gone now, so its note can no longer be placed and is kept aside in the
    // file the notice names.
    ASSERT_TRUE(import(femur + rib));
    ASSERT_EQ(fixture.notices.size(), 1u);
    EXPECT_EQ(fixture.notices[0],
        "Annotazioni, segnalibri e viste salvate dopo la nuova versione del dataset:\n"
        "  nessuna struttura li mostra più, conservati a parte: 1 annotazione — «Costa» (costa_2)\n"
        "  righe conservate in "
            + (AppPaths::datasetDirectory("mio-modello") / "righe-non-collocate.json").string());
    EXPECT_EQ(model.lastMessage(), fixture.notices[0]);
    // Importing the same file again moves no rows, so no new notice appears.
    ASSERT_TRUE(import(femur + rib));
    EXPECT_EQ(fixture.notices.size(), 1u);
}

// Damage in the user's rows would hide them without a word, and damage in the
// dataset's own pages would show an empty dataset: the load fails, pointing to
// the import that keeps the file, or to verify.
TEST(AppModelImportLoad, aDamagedDatabaseFailsTheLoad)
{
    for (const auto& damage : userTableDamages()) {
        GLJobModel fixture;
        fixture.sandbox.install(boxDataset("cubo", {{"FMA1", AnatomySystem::skeletal}}));
        writeUserRows(AppPaths::databaseURL("cubo"));
        damage.apply(AppPaths::databaseURL("cubo"));
        fixture.model->load("cubo");
        // Damage to the user's rows points to a new import or download; damage elsewhere points to
        // the verify command.
        EXPECT_EQ(failure(*fixture.model),
            damage.userRows
                ? "Impossibile aprire il dataset cubo: annotazioni, segnalibri o viste salvate del database "
                  "sono "
                  "danneggiati. Un nuovo import o download del dataset trasferisce ciò che si può leggere e "
                  "conserva il resto in un file a parte."
                : "Il dataset cubo non è utilizzabile: il database è danneggiato: il controllo di integrità "
                  "di "
                  "SQLite vi trova pagine o indici rovinati. Per i dettagli: mrvtool verify --id cubo")
            << damage.name;
    }
}
