/*
 * Tests GenericDatasetImporter end to end. Each test builds input files in a TemporaryFolder: OBJ
 * text from OBJText, GLB files through MeshPackBuilder and GLTFExporter, Alembic archives through
 * OgawaWriter, and PLY or STL as literal text. importWith then runs the importer and records every
 * progress report. The test reopens the pack, database and manifest that AppPaths names for the
 * dataset id, almost always "prova", and checks them. Every test runs on the FreshDataFolder
 * fixture, and several expect the datasets directory to hold nothing but what their own imports
 * wrote.
 */
#include "AnatomyImport/GenericDatasetImporter.h"

#include "FreshDataFolder.h"
#include "OgawaWriter.h"
#include "TemporaryFolder.h"

#include "AnatomyCore/Database/AnatomyDB.h"
#include "AnatomyCore/Database/UnplacedRows.h"
#include "AnatomyCore/Pack/MeshPack.h"
#include "AnatomyCore/Pack/MeshPackBuilder.h"
#include "AnatomyCore/Storage/AppPaths.h"
#include "AnatomyCore/Storage/DatasetManifest.h"
#include "AnatomyCore/Support/AtomicFile.h"
#include "AnatomyImport/Export/GLTFExporter.h"
#include "AnatomyImport/ImportError.h"
#include "AnatomyImport/Naming/AnatomyClassifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

using namespace morvena;
using namespace morvena::test;
namespace fs = std::filesystem;

namespace {

// OBJ text assembled from boxes and single triangles, each optionally in a group.
class OBJText {
public:
    // Appends a "g" line, so the faces added after it belong to this group until the next group
    // call.
    OBJText& group(std::string_view name)
    {
        text_ += "g " + std::string(name) + "\n";
        return *this;
    }
    // An axis-aligned box: 8 vertices, 6 quads.
    OBJText& box(Float3 low, Float3 high)
    {
        // The corner's bits choose each coordinate: bit 0 picks x, bit 1 y, bit 2 z. For example,
        // corner 5 (binary 101) is (high.x, low.y, high.z).
        for (int corner = 0; corner < 8; ++corner)
            vertex({corner & 1 ? high.x : low.x, corner & 2 ? high.y : low.y, corner & 4 ? high.z : low.z});
        // OBJ indices are 1-based, and vertices_ already counts the eight corners just written, so
        // b is corner 0's index. The first box gets b = 1 and a second box gets b = 9.
        const int b = vertices_ - 7;
        // Six quads over the eight corners; {0, 2, 3, 1} is the face at z = low. One box imports
        // as 8 vertices and 12 triangles, as the manifest checks below expect.
        for (auto [p, q, r, s] :
            {std::array {0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}})
            text_ += "f " + std::to_string(b + p) + " " + std::to_string(b + q) + " " + std::to_string(b + r)
                + " " + std::to_string(b + s) + "\n";
        return *this;
    }
    // One triangle whose corners each carry the given normal.
    OBJText& triangle(Float3 a, Float3 b, Float3 c, Float3 normal)
    {
        // Every corner gets its own "vn" line right after its "v" line, so the face can reuse one
        // index for both position and normal.
        for (auto p : {a, b, c}) {
            vertex(p);
            text_ += "vn " + number(normal.x) + " " + number(normal.y) + " " + number(normal.z) + "\n";
        }
        // After the three vertex calls, vertices_ is the last corner's index, so vertices_ - 2 + k
        // gives the three corners. Each is written in the "v//vn" form, which has no texture
        // coordinate.
        const auto v = [&](int k) {
            return std::to_string(vertices_ - 2 + k) + "//" + std::to_string(vertices_ - 2 + k);
        };
        text_ += "f " + v(0) + " " + v(1) + " " + v(2) + "\n";
        return *this;
    }
    const std::string& text() const { return text_; }

private:
    // std::to_string prints six decimals, so 1.8f is written as "1.800000".
    static std::string number(float value) { return std::to_string(value); }
    void vertex(Float3 p)
    {
        text_ += "v " + number(p.x) + " " + number(p.y) + " " + number(p.z) + "\n";
        ++vertices_;
    }

    std::string text_;
    // Number of "v" lines written so far, shared by box and triangle to compute 1-based face
    // indices.
    int vertices_ = 0;
};

// A GLB file holding the meshes as nodes, in order, under the given names
// (an empty one leaves its node and mesh unnamed).
void writeGLB(
    const fs::path& file, std::vector<MeshPackBuilder::Mesh> meshes, const GLTFExporter::Names& names = {})
{
    // The meshes first go into a real pack in a scratch folder, because the exporter reads from a
    // MeshPack, not from builder meshes.
    TemporaryFolder scratch;
    MeshPackBuilder builder;
    std::vector<std::int64_t> order;
    for (auto& mesh : meshes) {
        builder.add(std::move(mesh));
        // order lists 0, 1, 2, … so the GLB nodes keep the order the meshes were given in.
        order.push_back(std::int64_t(order.size()));
    }
    builder.write(scratch / "geometry.mrvpack", "", "");
    MeshPack pack(scratch / "geometry.mrvpack");
    auto glb = GLTFExporter::exportGLB(
        pack, order, names, {.lod = 0, .coloredMaterials = false, .scale = 1, .centered = false});
    // As a fatal gtest assertion inside a void helper, this leaves only writeGLB on failure; the
    // calling test carries on without the file.
    ASSERT_TRUE(glb);
    fs::create_directories(file.parent_path());
    AtomicFile::write(
        file, std::string_view(reinterpret_cast<const char*>(glb->data.data()), glb->data.size()));
}

// One triangle whose three corners carry `normal`.
MeshPackBuilder::Mesh triangleMesh(std::string name, Float3 origin = {}, Float3 normal = {0, 0, 1})
{
    // conceptID and name both come from the one name. The triangle has corners at origin, origin +
    // x and origin + y, all three carry `normal`, and there is a single level of detail.
    MeshPackBuilder::Mesh mesh;
    mesh.conceptID = name;
    mesh.name = std::move(name);
    mesh.positions = {origin, origin + Float3 {1, 0, 0}, origin + Float3 {0, 1, 0}};
    mesh.normals.assign(3, normal);
    mesh.lodIndices = {{0, 1, 2}};
    return mesh;
}

// An Alembic archive of one polygon mesh object over `points`.
std::string alembicMesh(
    const std::string& name, const std::vector<Float3>& points, const std::vector<std::int32_t>& corners)
{
    using Writer = OgawaWriter;
    // The ".geom" compound holds P with three float32 values per point, plus the face index and
    // face count arrays.
    const std::string schema = "AbcGeom_PolyMesh_v1";
    // .faceCounts has one element equal to corners.size(), so all the corners form a single
    // polygon; {0, 3000, 6000} gives one triangle.
    const Writer::Property geometry {".geom", Writer::compound, Writer::float32, 0, "schema=" + schema, {},
        {{"P", Writer::array, Writer::float32, 3, "geoScope=vtx;interpretation=point",
             {Writer::floats(points)}, {}},
            {".faceIndices", Writer::array, Writer::int32, 1, "", {Writer::ints(corners)}, {}},
            {".faceCounts", Writer::oneElementArray, Writer::int32, 1, "",
                {Writer::ints(std::vector<std::int32_t> {std::int32_t(corners.size())})}, {}}}};
    // The archive's only object is named `name`, and its metadata names the schema and points at
    // the .geom compound.
    return Writer().archive(
        {{name, "schema=" + schema + ";schemaObjTitle=" + schema + ":.geom", {geometry}, {}}});
}

// The exported file's bytes as text, to look for a name in its JSON.
std::string exportedText(const MeshPack& pack, const GLTFExporter::Names& names)
{
    // Every structure of the pack is exported, so whichever index `names` maps appears in the
    // output.
    std::vector<std::int64_t> all;
    for (std::size_t i = 0; i < pack.structureCount(); ++i)
        all.push_back(std::int64_t(i));
    auto glb = GLTFExporter::exportGLB(
        pack, all, names, {.lod = 0, .coloredMaterials = false, .scale = 1, .centered = false});
    // An export failure gives an empty string, so a caller's find() comes back npos and its
    // EXPECT_NE fails.
    if (!glb)
        return "";
    return std::string(reinterpret_cast<const char*>(glb->data.data()), glb->data.size());
}

// Fills every metadata field the manifest and database echo back. The id defaults to "prova", the
// id the tests reopen through AppPaths.
GenericDatasetImporter::Options optionsFor(const fs::path& input, std::string id = "prova")
{
    GenericDatasetImporter::Options options;
    options.input = input;
    options.datasetID = std::move(id);
    options.displayName = "Modello di prova";
    options.license = "CC0";
    options.attribution = "Autori del modello";
    options.sourceURL = "https://example.org/modello";
    return options;
}

// The importer's result together with every progress report, in the order run() delivered them.
struct Imported {
    BodyParts3DImporter::Result result;
    std::vector<ImportProgress> reports;
};

// There is no try here: an exception from run(), including one thrown by a test's own callback,
// reaches the caller. failureKind depends on this.
Imported importWith(const GenericDatasetImporter::Options& options)
{
    Imported imported;
    imported.result = GenericDatasetImporter(options).run(
        [&](const ImportProgress& p) { imported.reports.push_back(p); });
    return imported;
}

std::vector<std::string> messages(const Imported& imported)
{
    std::vector<std::string> texts;
    for (const auto& report : imported.reports)
        texts.push_back(report.message);
    return texts;
}

// Uses the error_code overload, so a missing datasets directory yields an empty list instead of
// throwing. Names are sorted so lists compare independently of directory order.
std::vector<std::string> datasetsFolderEntries()
{
    std::vector<std::string> entries;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(AppPaths::datasetsDirectory(), ignored))
        entries.push_back(entry.path().filename().string());
    std::ranges::sort(entries);
    return entries;
}

// Only ImportError is caught; any other exception passes through to the test.
ImportError::Kind failureKind(const GenericDatasetImporter::Options& options)
{
    try {
        importWith(options);
    } catch (const ImportError& error) {
        return error.kind();
    }
    // missingMetadata is a kind none of the callers expect, so the caller's comparison fails as
    // well as this non-fatal failure.
    ADD_FAILURE() << "the import did not fail";
    return ImportError::Kind::missingMetadata;
}

using GenericDatasetImporterTest = FreshDataFolder;

} // namespace

// The folder holds an upper-case extension, a subfolder and a text file. Only the three 3D files
// are read and counted.
TEST_F(GenericDatasetImporterTest, readsSupportedFilesInPathOrderAndCountsThemInTheNotes)
{
    TemporaryFolder folder;
    writeFile(folder / "in" / "a.OBJ", OBJText().box({0, 0, 0}, {100, 200, 300}).text());
    writeGLB(folder / "in" / "sub" / "b.glb", {triangleMesh("Vertebra"), triangleMesh("Costa", {3, 0, 0})});
    writeFile(folder / "in" / "notes.txt", "v 0 0 0\n");
    writeFile(folder / "in" / "B.obj", OBJText().box({5, 5, 5}, {6, 6, 6}).text());
    auto imported = importWith(optionsFor(folder / "in"));

    // Only the per-file "Lettura" messages are kept; the other phases report too.
    std::vector<std::string> reading;
    for (const auto& text : messages(imported))
        if (text.starts_with("Lettura "))
            reading.push_back(text);
    // Upper case sorts first; the folder's path decides, not the file name.
    EXPECT_EQ(reading, (std::vector<std::string> {"Lettura B.obj…", "Lettura a.OBJ…", "Lettura b.glb…"}));
    // Three files were read, while notes.txt is not counted.
    EXPECT_EQ(imported.result.manifest.notes,
        "Importato da 3 file. Classificazione basata sui nomi degli oggetti del file di origine.");
    // 4 = one structure from each OBJ plus the GLB's two meshes, Vertebra and Costa.
    EXPECT_EQ(imported.result.manifest.structureCount, 4);
    AnatomyDB db(AppPaths::databaseURL("prova"), true);
    // Ids are the lower-cased names, so "Vertebra" is looked up as "vertebra".
    EXPECT_TRUE(db.structure("vertebra"));
    EXPECT_TRUE(db.structure("costa"));
    // The manifest written to disk equals the one run() returned.
    EXPECT_EQ(DatasetManifest::read(AppPaths::manifestURL("prova")), imported.result.manifest);
}

// A single file as input: the lone structure takes the file's stem, "model", as both concept id
// and name.
TEST_F(GenericDatasetImporterTest, writesPackDatabaseAndManifestOfTheDataset)
{
    TemporaryFolder folder;
    writeFile(folder / "model.obj", OBJText().box({0, 0, 0}, {100, 100, 1000}).text());
    auto imported = importWith(optionsFor(folder / "model.obj"));
    const auto& result = imported.result;
    EXPECT_EQ(result.packURL, AppPaths::packURL("prova"));
    EXPECT_EQ(result.databaseURL, AppPaths::databaseURL("prova"));
    EXPECT_TRUE(result.missingOBJ.empty());

    const auto& manifest = result.manifest;
    EXPECT_EQ(manifest.id, "prova");
    EXPECT_EQ(manifest.displayName, "Modello di prova");
    EXPECT_EQ(manifest.version, "importato");
    EXPECT_EQ(manifest.license, "CC0");
    EXPECT_EQ(manifest.attribution, "Autori del modello");
    EXPECT_EQ(manifest.sourceURL, "https://example.org/modello");
    // 6 quads give 12 triangles over the box's 8 shared vertices.
    EXPECT_EQ(manifest.triangleCount, 12);
    EXPECT_EQ(manifest.vertexCount, 8);

    MeshPack pack(result.packURL);
    EXPECT_EQ(pack.datasetName(), "Modello di prova");
    EXPECT_EQ(pack.attribution(), "Autori del modello");
    EXPECT_EQ(pack.conceptID(0), "model");
    EXPECT_EQ(pack.name(0), "model");

    AnatomyDB db(result.databaseURL, true);
    EXPECT_EQ(db.meta("dataset"), "Modello di prova");
    EXPECT_EQ(db.meta("attribution"), "Autori del modello");
    EXPECT_EQ(db.meta("license"), "CC0");
    EXPECT_EQ(db.meta("sourceURL"), "https://example.org/modello");
    // The dataset's navigation tree is built on the partOf relation, as the hierarchy tests below
    // walk it.
    EXPECT_EQ(db.meta("navigationRootKind"), "partOf");
    auto structure = db.structure("model");
    ASSERT_TRUE(structure);
    EXPECT_EQ(structure->meshIndex, 0);
    EXPECT_EQ(structure->datasetName, "Modello di prova");
    EXPECT_EQ(structure->contentSource, FieldSource::dataset);
    // "model" names no system: reported, and kept all the same.
    EXPECT_EQ(result.unclassified, std::vector<std::string> {"model"});
    // Key "0" counts the one unclassified structure, and missingSystems holds one fewer entry than
    // anatomySystemCount.
    EXPECT_EQ(manifest.systemCounts, (std::map<std::string, std::int64_t> {{"0", 1}}));
    EXPECT_EQ(manifest.missingSystems.size(), anatomySystemCount - 1);

    const auto reports = messages(imported);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front(), "Ricerca dei file 3D…");
    EXPECT_EQ(reports.back(), "Importazione completata.");
    // The last report is complete, and the fractions never go down: is_sorted projects each report
    // onto its fraction.
    EXPECT_EQ(imported.reports.back().fraction, 1.0);
    EXPECT_TRUE(std::ranges::is_sorted(imported.reports, {}, &ImportProgress::fraction));
}

TEST_F(GenericDatasetImporterTest, scalesToMillimetresByTheModelsSizeAndCentres)
{
    // With no unitsPerMillimeter, the factor is chosen from the model's size. With one given, the
    // factor is its inverse: 10 gives 0.1 and 1000 gives 0.001.
    struct Case {
        float side;
        std::optional<float> unitsPerMillimeter;
        float factor;
        const char* units;
    };
    // Sides of 180 and 500 both get 10; 1.8 gets 1000, 18 gets 100 and 1800 gets 1.
    for (auto [side, units, factor, text] : {Case {1.8f, {}, 1000, "millimetri (fattore applicato: 1000.0)"},
             Case {18, {}, 100, "millimetri (fattore applicato: 100.0)"},
             Case {180, {}, 10, "millimetri (fattore applicato: 10.0)"},
             Case {500, {}, 10, "millimetri (fattore applicato: 10.0)"},
             Case {1800, {}, 1, "millimetri (fattore applicato: 1.0)"},
             Case {180, 10.f, 0.1f, "millimetri (fattore applicato: 0.1)"},
             Case {180, 1000.f, 0.001f, "millimetri (fattore applicato: 0.001)"}}) {
        SCOPED_TRACE(side);
        TemporaryFolder folder;
        // Two files: the box around both decides.
        writeFile(folder / "in" / "a.obj",
            OBJText().box({10, 20, 30}, {10 + side, 20 + side / 2, 30 + side / 4}).text());
        // b.obj lies inside a.obj's box on every axis (x from 10 + side/2 to 10 + side), so the
        // combined box is a.obj's: side by side/2 by side/4.
        writeFile(folder / "in" / "b.obj",
            OBJText()
                .box({10 + side / 2, 20 + side / 8, 30 + side / 8}, {10 + side, 20 + side / 4, 30 + side / 4})
                .text());
        auto options = optionsFor(folder / "in");
        options.unitsPerMillimeter = units;
        importWith(options);

        AnatomyDB db(AppPaths::databaseURL("prova"), true);
        EXPECT_EQ(db.meta("units"), text);
        MeshPack pack(AppPaths::packURL("prova"));
        // After scaling and centring, x spans side × factor around 0. For side 180 and factor 10,
        // x runs from -900 to 900, y reaches 450, and z's centre is 0.
        const float half = side * factor / 2;
        EXPECT_NEAR(pack.boundsMax().x, half, half * 1e-5f);
        EXPECT_NEAR(pack.boundsMin().x, -half, half * 1e-5f);
        EXPECT_NEAR(pack.boundsMax().y, half / 2, half * 1e-5f);
        EXPECT_NEAR(pack.center().z, 0, half * 1e-5f);
    }
}

// 1e39 exceeds float's largest finite value of about 3.4e38.
TEST_F(GenericDatasetImporterTest, aPositionBeyondFloatRangeSpoilsNeitherPlacementNorBounds)
{
    TemporaryFolder folder;
    // The last vertex reads as infinity and no face uses it.
    writeFile(folder / "far.obj", OBJText().box({0, 0, 0}, {100, 50, 50}).text() + "v 1e39 0 0\n");
    importWith(optionsFor(folder / "far.obj"));
    AnatomyDB db(AppPaths::databaseURL("prova"), true);
    // Only the box counts for the size: 100 × 50 × 50 units gets factor 10, giving 1000 × 500 ×
    // 500, centred at ±500 and ±250.
    EXPECT_EQ(db.meta("units"), "millimetri (fattore applicato: 10.0)");
    MeshPack pack(AppPaths::packURL("prova"));
    // The unused infinite vertex is dropped, leaving the box's 8.
    EXPECT_EQ(pack.vertexCount(), 8u);
    EXPECT_EQ(pack.boundsMax(), (Float3 {500, 250, 250}));
    EXPECT_EQ(pack.boundsMin(), (Float3 {-500, -250, -250}));
}

// A triangle of side 100 among thousands of points no face uses, far away, one
// of them beyond float range: corners 0, 3000 and 6000, so that the used
// vertices lie neither together nor in one block.
TEST_F(GenericDatasetImporterTest, pointsNoTriangleUsesStayOutOfThePackThePlacementAndTheUnits)
{
    // 6001 points near x = 1e6. Indices 0, 3000 and 6000 are then moved to the triangle's corners.
    std::vector<Float3> cloud;
    for (int i = 0; i <= 6000; ++i)
        cloud.push_back({1e6f + float(i), -1e6f, 1e6f});
    cloud[0] = {0, 0, 0};
    cloud[3000] = {100, 0, 0};
    cloud[6000] = {0, 100, 0};
    std::ostringstream obj, ply;
    for (const auto& p : cloud)
        obj << "v " << p.x << ' ' << p.y << ' ' << p.z << "\nvn " << (p.x < 1e6f ? "1 0 0" : "0 1 0") << '\n';
    // The extra vertex is number 6002 and stays unused. The face indices are 1-based, 1, 3001 and
    // 6001, with normals of the same numbers.
    obj << "v 1e39 0 0\nvn 0 1 0\nf 1//1 3001//3001 6001//6001\n";
    // PLY has a vertex element with x, y and z, and one face as a uchar count followed by int
    // indices; its indices are 0-based.
    ply << "ply\nformat ascii 1.0\nelement vertex " << cloud.size()
        << "\nproperty float x\nproperty float y\nproperty float z\nelement face 1\n"
           "property list uchar int vertex_indices\nend_header\n";
    for (const auto& p : cloud)
        ply << p.x << ' ' << p.y << ' ' << p.z << '\n';
    // The PLY face gives the same three points with 0-based indices.
    ply << "3 0 3000 6000\n";
    struct Case {
        const char* file;
        std::string bytes;
        bool fileNormals; // (1, 0, 0) on the used vertices only
    };
    const Case cases[] = {{"nuvola.obj", obj.str(), true}, {"nuvola.ply", ply.str(), false},
        {"nuvola.abc", alembicMesh("nuvola", cloud, {0, 3000, 6000}), false}};
    for (const auto& [file, bytes, fileNormals] : cases) {
        SCOPED_TRACE(file);
        TemporaryFolder folder;
        writeFile(folder / file, bytes);
        importWith(optionsFor(folder / file));
        EXPECT_EQ(AnatomyDB(AppPaths::databaseURL("prova"), true).meta("units"),
            "millimetri (fattore applicato: 10.0)");
        MeshPack pack(AppPaths::packURL("prova"));
        // Only the three corners survive. The 100-unit triangle gets factor 10, giving ±500 in x
        // and y with z at 0.
        ASSERT_EQ(pack.vertexCount(), 3u);
        EXPECT_EQ(pack.boundsMin(), (Float3 {-500, -500, 0}));
        EXPECT_EQ(pack.boundsMax(), (Float3 {500, 500, 0}));
        if (fileNormals) {
            for (const auto& vertex : pack.vertices())
                EXPECT_EQ(vertex.normal(), (Float3 {1, 0, 0}));
        }
    }
}

// The same triangle as OBJ and as GLB, with its file normals on every corner.
TEST_F(GenericDatasetImporterTest, keepsTheFilesNormalsOnlyWithoutWelding)
{
    TemporaryFolder folder;
    // The files' normals point along x; the triangle's own normal is z.
    writeFile(folder / "tri.obj", OBJText().triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}).text());
    writeGLB(folder / "tri.glb", {triangleMesh("tri", {}, {1, 0, 0})});
    for (auto file : {"tri.obj", "tri.glb"}) {
        SCOPED_TRACE(file);
        auto options = optionsFor(folder / file);
        importWith(options);
        {
            MeshPack pack(AppPaths::packURL("prova"));
            ASSERT_EQ(pack.vertexCount(), 3u);
            for (const auto& vertex : pack.vertices())
                EXPECT_EQ(vertex.normal(), (Float3 {1, 0, 0}));
        }
        // With welding on, the file's normals are dropped and recomputed from the face: (1,0,0) ×
        // (0,1,0) = (0,0,1).
        options.weldTolerance = 0.01f;
        importWith(options);
        MeshPack pack(AppPaths::packURL("prova"));
        ASSERT_EQ(pack.vertexCount(), 3u);
        for (const auto& vertex : pack.vertices())
            EXPECT_EQ(vertex.normal(), (Float3 {0, 0, 1}));
    }
}

TEST_F(GenericDatasetImporterTest, namesUnnamedMeshesByTheirPosition)
{
    TemporaryFolder folder;
    writeGLB(folder / "scene.glb",
        {triangleMesh("Left Femur"), triangleMesh("b", {2, 0, 0}), triangleMesh("c", {4, 0, 0}),
            triangleMesh("d", {6, 0, 0})},
        {{3, ""}});
    auto imported = importWith(optionsFor(folder / "scene.glb"));
    AnatomyDB db(AppPaths::databaseURL("prova"), true);
    // It is named by its zero-based position 3: id "structure_3", English name "structure 3".
    auto unnamed = db.structure("structure_3");
    ASSERT_TRUE(unnamed);
    EXPECT_EQ(unnamed->nameEN, "structure 3");
    EXPECT_TRUE(db.structure("left_femur"));
}

TEST_F(GenericDatasetImporterTest, weldingMergesVerticesWithinTheToleranceInMillimetres)
{
    TemporaryFolder folder;
    // Two triangles sharing an edge whose copies lie 0.004 units (4 mm) apart.
    std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1.004 0 0\nv 0 1.004 0\nv 1 1 0\nf 1 2 3\nf 4 6 5\n";
    writeFile(folder / "pair.obj", text);
    auto options = optionsFor(folder / "pair.obj");
    // One unit is 1000 mm, so the 0.004 gap between copies is 4 mm.
    options.unitsPerMillimeter = 0.001f; // metres
    options.weldTolerance = 1; // finer than the gap: nothing merges
    EXPECT_EQ(importWith(options).result.manifest.vertexCount, 6);
    // 10 mm covers the 4 mm gap: (1,0,0) merges with (1.004,0,0) and (0,1,0) with (0,1.004,0),
    // leaving 4 of the 6 vertices.
    options.weldTolerance = 10;
    EXPECT_EQ(importWith(options).result.manifest.vertexCount, 4);
}

TEST_F(GenericDatasetImporterTest, buildsLevelsOfDetailOnlyForLargeMeshesWhenAsked)
{
    // A strip of n triangles over n + 2 vertices.
    auto strip = [](int triangles) {
        std::string text;
        for (int i = 0; i < triangles + 2; ++i)
            text += "v " + std::to_string(i / 2) + " " + std::to_string((i % 2) + (i % 7) * 0.01) + " 0\n";
        for (int t = 1; t <= triangles; ++t)
            text += "f " + std::to_string(t) + " " + std::to_string(t + 1) + " " + std::to_string(t + 2)
                + "\n";
        return text;
    };
    TemporaryFolder folder;
    // 1199 triangles over 1201 vertices stay at one level; 20000 triangles over 20002 vertices get
    // a second level.
    writeFile(folder / "in" / "small.obj", strip(1199));
    writeFile(folder / "in" / "large.obj", strip(20000));
    auto options = optionsFor(folder / "in");
    options.generateLODs = true;
    importWith(options);
    MeshPack pack(AppPaths::packURL("prova"));
    const auto index = pack.indexByConceptID();
    EXPECT_EQ(pack.structures()[std::size_t(index.at("small"))].lod1Count, 0u);
    EXPECT_GT(pack.structures()[std::size_t(index.at("large"))].lod1Count, 0u);

    options.generateLODs = false;
    importWith(options);
    MeshPack single(AppPaths::packURL("prova"));
    // With LODs off, the whole pack holds a single level of detail.
    EXPECT_EQ(single.lodCount(), 1u);
}

TEST_F(GenericDatasetImporterTest, splitsOBJGroupsIntoStructuresWithTheirOwnVertices)
{
    TemporaryFolder folder;
    writeFile(folder / "two.obj",
        OBJText().group("a").box({0, 0, 0}, {1, 1, 1}).group("b").box({10, 10, 10}, {12, 12, 12}).text());
    writeFile(folder / "one.obj", OBJText().group("solo").box({0, 0, 0}, {1, 1, 1}).text());

    auto options = optionsFor(folder / "two.obj");
    options.splitOBJGroups = true;
    // A factor of 1 keeps the box sides at 1 and 2 in the bounds checked below.
    options.unitsPerMillimeter = 1;
    importWith(options);
    {
        MeshPack pack(AppPaths::packURL("prova"));
        // Group "a" holds a box of side 1 at the origin, and group "b" a box of side 2 at (10, 10,
        // 10).
        ASSERT_EQ(pack.structureCount(), 2u);
        const auto index = pack.indexByConceptID();
        const auto& a = pack.structures()[std::size_t(index.at("a"))];
        const auto& b = pack.structures()[std::size_t(index.at("b"))];
        EXPECT_EQ(a.vertexCount, 8u);
        EXPECT_EQ(b.vertexCount, 8u);
        // Each group's bounds are its own, not the file's.
        EXPECT_FLOAT_EQ(a.maxX - a.minX, 1);
        EXPECT_FLOAT_EQ(b.maxX - b.minX, 2);
    }

    options.splitOBJGroups = false;
    importWith(options);
    {
        MeshPack pack(AppPaths::packURL("prova"));
        ASSERT_EQ(pack.structureCount(), 1u);
        EXPECT_EQ(pack.conceptID(0), "two");
        // Unsplit, the file is one structure named after its stem, holding both boxes' 8 + 8
        // vertices.
        EXPECT_EQ(pack.vertexCount(), 16u);
    }

    options.input = folder / "one.obj";
    options.splitOBJGroups = true;
    importWith(options);
    MeshPack pack(AppPaths::packURL("prova"));
    ASSERT_EQ(pack.structureCount(), 1u);
    // A file with only one group keeps the file's name, "one", even when splitting is on; the
    // group name "solo" is not used.
    EXPECT_EQ(pack.name(0), "one");
}

TEST_F(GenericDatasetImporterTest, identifiersAreUniqueAndNeverTheHierarchysOwn)
{
    TemporaryFolder folder;
    OBJText obj;
    float x = 0;
    for (auto name :
        {"a", "a_2", "a", "Left Femur", "System:1", "system:1:region:8", "c", "Left Femur", "A"}) {
        obj.group(name).box({x, 0, 0}, {x + 1, 1, 1});
        x += 2;
    }
    writeFile(folder / "named.obj", obj.text());
    auto options = optionsFor(folder / "named.obj");
    options.splitOBJGroups = true;
    importWith(options);

    AnatomyDB db(AppPaths::databaseURL("prova"), true);
    std::vector<std::string> ids;
    for (const auto& structure : db.allStructures())
        ids.push_back(structure.conceptID);
    std::ranges::sort(ids);
    EXPECT_EQ(ids,
        (std::vector<std::string> {"a", "a_2", "a_2_2", "a_8", "c", "left_femur", "left_femur_7",
            "system:1:region:8_5", "system:1_4"}));
    // Only the id changes on a collision; the English name stays as written.
    EXPECT_EQ(db.structure("left_femur_7")->nameEN, "Left Femur");
    // The hierarchy's nodes are intact and hold only what belongs to them.
    for (const auto& node : db.children("system:1", "partOf"))
        EXPECT_TRUE(node.id.starts_with("system:1:region:")) << node.id;
}

TEST_F(GenericDatasetImporterTest, buildsTheSystemAndRegionHierarchy)
{
    // The classifier's answers for "Left femur" are asserted first, so the tree checks below rest
    // on them.
    ASSERT_EQ(AnatomyClassifier::system("Left femur"), AnatomySystem::skeletal);
    ASSERT_EQ(AnatomyClassifier::region("Left femur"), BodyRegion::lowerLimb);
    ASSERT_EQ(AnatomyClassifier::laterality("Left femur"), Laterality::left);

    TemporaryFolder folder;
    writeFile(folder / "body.obj",
        OBJText()
            .group("Left femur")
            .box({0, 0, 0}, {1, 1, 1})
            .group("Right femur")
            .box({2, 0, 0}, {3, 1, 1})
            .group("Humerus")
            .box({4, 0, 0}, {5, 1, 1})
            .group("Thing")
            .box({6, 0, 0}, {7, 1, 1})
            .text());
    auto options = optionsFor(folder / "body.obj");
    options.splitOBJGroups = true;
    auto imported = importWith(options);
    // Only "Thing" matches no system.
    EXPECT_EQ(imported.result.unclassified, std::vector<std::string> {"Thing"});

    AnatomyDB db(AppPaths::databaseURL("prova"), true);
    auto left = db.structure("left_femur");
    ASSERT_TRUE(left);
    EXPECT_EQ(left->system, AnatomySystem::skeletal);
    EXPECT_EQ(left->region, BodyRegion::lowerLimb);
    EXPECT_EQ(left->laterality, Laterality::left);

    std::map<std::string, std::int64_t> roots;
    // Root nodes are the systems. They carry no mesh, take their name from italianName, and count
    // the meshes below them.
    for (const auto& node : db.roots("partOf")) {
        roots[node.id] = node.meshDescendants;
        EXPECT_FALSE(node.hasMesh);
        EXPECT_EQ(node.name, italianName(node.system));
    }
    // system:0 holds the unclassified Thing, and system:1, which the femurs' ancestry shows to be
    // skeletal, holds the other three.
    EXPECT_EQ(roots, (std::map<std::string, std::int64_t> {{"system:0", 1}, {"system:1", 3}}));

    std::map<std::string, std::int64_t> regions;
    for (const auto& node : db.children("system:1", "partOf"))
        regions[node.id] = node.meshDescendants;
    // Built with += so the count is right whether Humerus falls in region 8 with the femurs
    // (making 3) or in a region of its own.
    const auto humerusRegion
        = "system:1:region:" + std::to_string(rawValue(AnatomyClassifier::region("Humerus")));
    std::map<std::string, std::int64_t> expected {{"system:1:region:8", 2}};
    expected[humerusRegion] += 1;
    EXPECT_EQ(regions, expected);

    // Region 8 holds exactly the two femurs, each a leaf carrying its own mesh.
    auto femurs = db.children("system:1:region:8", "partOf");
    ASSERT_EQ(femurs.size(), 2u);
    for (const auto& node : femurs) {
        EXPECT_TRUE(node.hasMesh);
        EXPECT_EQ(node.meshDescendants, 1);
        EXPECT_EQ(node.system, AnatomySystem::skeletal);
    }
    // Asked for up to 5 levels, left_femur's ancestry is just its region, then its system.
    auto regionNode = db.ancestry("left_femur", "partOf", 5);
    ASSERT_EQ(regionNode.size(), 2u);
    EXPECT_EQ(regionNode[0].name, italianName(BodyRegion::lowerLimb));
    EXPECT_EQ(regionNode[1].id, "system:1");
    EXPECT_EQ(db.meshIndicesOfConcept("system:1").size(), 3u);

    const auto& manifest = imported.result.manifest;
    EXPECT_EQ(manifest.systemCounts, (std::map<std::string, std::int64_t> {{"0", 1}, {"1", 3}}));
    // Two systems are present, so two fewer are listed as missing, and skeletal is not among them.
    EXPECT_EQ(manifest.missingSystems.size(), anatomySystemCount - 2);
    EXPECT_EQ(
        std::ranges::count(manifest.missingSystems, std::string(italianName(AnatomySystem::skeletal))), 0);
    EXPECT_EQ(manifest.missingSystems.front(), italianName(AnatomySystem::muscular));
}

TEST_F(GenericDatasetImporterTest, reportsGeometryProgressEvery25Meshes)
{
    TemporaryFolder folder;
    OBJText obj;
    // 60 groups, each a unit box two units further along x, become 60 structures.
    for (int i = 0; i < 60; ++i)
        obj.group("part " + std::to_string(i)).box({float(2 * i), 0, 0}, {float(2 * i + 1), 1, 1});
    writeFile(folder / "many.obj", obj.text());
    auto options = optionsFor(folder / "many.obj");
    options.splitOBJGroups = true;
    auto imported = importWith(options);
    std::vector<std::string> geometry;
    for (const auto& report : imported.reports)
        if (report.message.starts_with("Geometria "))
            geometry.push_back(report.message);
    // Geometry is reported at meshes 0, 25 and 50 of 60.
    EXPECT_EQ(
        geometry, (std::vector<std::string> {"Geometria 0/60…", "Geometria 25/60…", "Geometria 50/60…"}));
    EXPECT_EQ(messages(imported),
        (std::vector<std::string> {"Ricerca dei file 3D…", "Lettura many.obj…",
            "Costruzione del pack geometrico…", "Geometria 0/60…", "Geometria 25/60…", "Geometria 50/60…",
            "Costruzione del database anatomico…", "Importazione completata."}));
    // Report 4 is "Geometria 25/60…". The geometry phase spans fractions 0.55 to 0.85, so this
    // gives 0.55 + 0.3 × 25/60 = 0.675.
    EXPECT_DOUBLE_EQ(imported.reports[4].fraction, 0.55 + 0.3 * 25 / 60);
}

TEST_F(GenericDatasetImporterTest, failsClearlyWhenNothingCanBeImported)
{
    TemporaryFolder folder;
    fs::create_directories(folder / "empty");
    try {
        importWith(optionsFor(folder / "empty"));
        FAIL() << "an empty folder was imported";
    } catch (const ImportError& error) {
        EXPECT_EQ(error.kind(), ImportError::Kind::noOBJFiles);
        // The message names the folder that was searched.
        EXPECT_EQ(std::string(error.what()), "Nessun file .obj trovato in " + (folder / "empty").string());
    }
    writeFile(folder / "text" / "notes.txt", "v 0 0 0\n");
    // A folder whose only file has an unsupported extension counts as holding no 3D files.
    EXPECT_EQ(failureKind(optionsFor(folder / "text")), ImportError::Kind::noOBJFiles);
    // A path that does not exist gets past the file search and fails later, with noStructures.
    EXPECT_EQ(failureKind(optionsFor(folder / "missing")), ImportError::Kind::noStructures);
    // A single file is read whatever its extension; one no reader understands gives no structure.
    writeFile(folder / "model.xyz", "solid\n");
    EXPECT_EQ(failureKind(optionsFor(folder / "model.xyz")), ImportError::Kind::noStructures);
    // Faces without vertices, or only degenerate ones once welded.
    writeFile(folder / "flat.obj", "v 0 0 0\nv 0 0 0\nv 0 0 0\nf 1 2 3\n");
    auto welded = optionsFor(folder / "flat.obj");
    welded.weldTolerance = 1;
    EXPECT_EQ(failureKind(welded), ImportError::Kind::noStructures);
    // None of these failures leaves anything in the datasets directory.
    EXPECT_TRUE(datasetsFolderEntries().empty());
}

TEST_F(GenericDatasetImporterTest, skipsFilesItsReadersCannotRead)
{
    TemporaryFolder folder;
    writeFile(folder / "in" / "good.obj", OBJText().box({0, 0, 0}, {1, 1, 1}).text());
    writeGLB(folder / "in" / "good.glb", {triangleMesh("Costa")});
    // The link's target does not exist, so the file is found but cannot be read.
    fs::create_symlink(folder / "nowhere.obj", folder / "in" / "broken.obj");
    // A JSON chunk that claims 255 bytes where 2 remain.
    const char damaged[] = "glTF\x02\0\0\0"
                           "\x16\0\0\0"
                           "\xff\0\0\0"
                           "JSON"
                           "{}";
    // sizeof counts the literal's final NUL, which is dropped; the zeros inside are kept because
    // the string is built from a pointer and a length.
    writeFile(folder / "in" / "damaged.glb", std::string(damaged, sizeof damaged - 1));
    // The JSON text is an array, not a glTF object.
    writeFile(folder / "in" / "text.gltf", "[1, 2]");
    auto imported = importWith(optionsFor(folder / "in"));
    // Only the good OBJ and the good GLB give structures. All five files, three of them
    // unreadable, still count in the notes.
    EXPECT_EQ(imported.result.manifest.structureCount, 2);
    EXPECT_TRUE(imported.result.manifest.notes.starts_with("Importato da 5 file."));
}

// A glTF file of one triangle whose data lie beside it, spoilt in one of the
// ways the importer used to pass over in silence.
TEST_F(GenericDatasetImporterTest, nothingImportedNamesTheFirstFileThatFailedAndWhy)
{
    // Nine floats make 36 bytes, the byteLength the document declares.
    const float triangle[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const std::string document = R"({"buffers": [{"uri": "m.bin", "byteLength": 36}], "bufferViews":
        [{"buffer": 0}], "accessors": [{"bufferView": 0, "count": 3, "componentType": 5126}],
        "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}]})";
    // Each case replaces one field of the document with the matching entry of spoilt: a longer
    // buffer, a buffer at a remote address, or four points read from a 36-byte buffer (48 bytes).
    const std::pair<std::string, std::string> cases[] = {
        {R"("byteLength": 36)", "JSON glTF non valido: buffer 0 più corto della sua lunghezza"},
        {R"("uri": "m.bin")",
            "File glTF non leggibile: https://example.org/m.bin (un buffer si legge solo dalla cartella del "
            "file glTF)"},
        {R"("count": 3)", "JSON glTF non valido: accessor 0 fuori dai limiti del suo buffer o non valido"},
    };
    const std::string spoilt[]
        = {R"("byteLength": 37)", R"("uri": "https://example.org/m.bin")", R"("count": 4)"};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        TemporaryFolder folder;
        writeFile(folder / "m.bin", std::string(reinterpret_cast<const char*>(triangle), sizeof triangle));
        auto text = document;
        writeFile(
            folder / "m.gltf", text.replace(text.find(cases[i].first), cases[i].first.size(), spoilt[i]));
        // A single vertex with no face yields no structure either. 'm' sorts before 'z', so m.gltf
        // is the first file that failed.
        writeFile(folder / "z.obj", "v 0 0 0\n");
        try {
            importWith(optionsFor(folder.path()));
            ADD_FAILURE() << spoilt[i];
        } catch (const ImportError& error) {
            // The message joins the first failing file's path and its own reason after a dash.
            EXPECT_EQ(std::string(error.what()),
                "Nessuna struttura anatomica ricostruita dal dataset. Primo file non riuscito: "
                    + (folder / "m.gltf").string() + " — " + cases[i].second);
        }
    }
}

TEST_F(GenericDatasetImporterTest, namesLoseControlAndBidirectionalCharacters)
{
    TemporaryFolder folder;
    // Names holding control and bidirectional characters. The last name is made only of such
    // characters.
    writeGLB(folder / "names.glb",
        {triangleMesh("\x1b[31mFemur\x07"), triangleMesh("Tibia\tsinistra", {3, 0, 0}),
            triangleMesh("\xE2\x80\xAEortsinis\xE2\x81\xA6", {6, 0, 0}),
            triangleMesh("\xC2\x9B", {9, 0, 0})});
    importWith(optionsFor(folder / "names.glb"));
    std::vector<std::string> names;
    for (const auto& structure : AnatomyDB(AppPaths::databaseURL("prova"), true).allStructures())
        names.push_back(structure.nameEN);
    std::ranges::sort(names);
    // The tab becomes a space, and the other such characters vanish. The name left empty falls
    // back to its position, "structure 3". The sort puts 'T' (0x54) before '[' (0x5B).
    EXPECT_EQ(names, (std::vector<std::string> {"Tibia sinistra", "[31mFemur", "ortsinis", "structure 3"}));
}

// A Latin-1 name ("fégato") as an STL solid line and an Alembic object carry it:
// stored as UTF-8 with U+FFFD for the byte, and the whole dataset exports, as
// it does with the raw name of a dataset imported before names were repaired.
TEST_F(GenericDatasetImporterTest, namesInAnyEncodingAreStoredAsUTF8AndTheDatasetExports)
{
    const std::string latin1 = "f\xe9gato", repaired = "f\uFFFDgato";
    const std::pair<const char*, std::string> cases[] = {
        {"fegato.stl",
            "solid " + latin1
                + "\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\n"
                  "endfacet\nendsolid "
                + latin1 + "\n"},
        {"fegato.abc", alembicMesh(latin1, {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {0, 1, 2})},
    };
    for (const auto& [file, bytes] : cases) {
        SCOPED_TRACE(file);
        TemporaryFolder folder;
        writeFile(folder / file, bytes);
        importWith(optionsFor(folder / file));
        AnatomyDB db(AppPaths::databaseURL("prova"), true);
        const auto structures = db.allStructures();
        ASSERT_EQ(structures.size(), 1u);
        EXPECT_EQ(structures[0].nameEN, repaired);
        EXPECT_EQ(structures[0].conceptID, repaired);
        MeshPack pack(AppPaths::packURL("prova"));
        // Names index 0 by its stored display name, which must appear intact in the exported JSON.
        EXPECT_NE(exportedText(pack, {{0, structures[0].displayName()}}).find(repaired), std::string::npos);
        // A raw Latin-1 name passed straight to the exporter still exports, with the byte
        // repaired.
        EXPECT_NE(
            exportedText(pack, {{0, "vecchio " + latin1}}).find("vecchio " + repaired), std::string::npos);
    }
}

// Ids come from names lower-cased without what shows nothing or breaks a line;
// a name of nothing else gives the id its position would. The name stays.
TEST_F(GenericDatasetImporterTest, structureIdsLeaveOutWhatShowsNothing)
{
    const std::pair<std::string, std::string> cases[] = {
        {"\u3164\u3164", "structure_0"},
        {"Left\u2028Femur\u2029", "leftfemur"},
        {"zero\u200bwidth\u115f", "zerowidth"},
        {"\u2028\uffa0\u2029", "structure_3"},
        {"cuore\u2764\ufe0f", "cuore\u2764\ufe0f"},
    };
    std::vector<MeshPackBuilder::Mesh> meshes;
    for (const auto& [name, id] : cases)
        meshes.push_back(triangleMesh(name, {float(2 * meshes.size()), 0, 0}));
    TemporaryFolder folder;
    writeGLB(folder / "names.glb", std::move(meshes));
    importWith(optionsFor(folder / "names.glb"));
    AnatomyDB db(AppPaths::databaseURL("prova"), true);
    // Each name is looked up by its expected id, and the name itself must be stored unchanged.
    for (const auto& [name, id] : cases) {
        auto structure = db.structure(id);
        ASSERT_TRUE(structure) << id;
        EXPECT_EQ(structure->nameEN, name);
    }
}

TEST_F(GenericDatasetImporterTest, refusesUnusableDatasetIDsAndUnitsBeforeWritingAnything)
{
    TemporaryFolder folder;
    writeFile(folder / "model.obj", OBJText().box({0, 0, 0}, {1, 1, 1}).text());
    // Ids as a display name typed by the user would give them.
    for (const std::string& id : std::vector<std::string> {
             "atlante/mio", "..", ".nascosto", "", "a\nb", std::string(201, 'x'), "\u3164"})
        EXPECT_THROW(importWith(optionsFor(folder / "model.obj", id)), AppPaths::InvalidDatasetID) << id;
    // Zero, negative, NaN and infinite units each fail as invalidUnits.
    for (float units :
        {0.f, -1.f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        auto options = optionsFor(folder / "model.obj");
        options.unitsPerMillimeter = units;
        EXPECT_EQ(failureKind(options), ImportError::Kind::invalidUnits) << units;
    }
    EXPECT_TRUE(datasetsFolderEntries().empty());
    // The "atlante/mio" id must not have created any folder beside the datasets directory.
    EXPECT_FALSE(fs::exists(AppPaths::datasetsDirectory().parent_path() / "atlante"));
    EXPECT_FALSE(fs::exists(AppPaths::datasetsDirectory().parent_path() / "mio"));
}

TEST_F(GenericDatasetImporterTest, aFailedImportKeepsThePreviousDataset)
{
    TemporaryFolder folder;
    writeFile(folder / "old.obj", OBJText().box({0, 0, 0}, {1, 1, 1}).text());
    writeFile(folder / "new" / "x.obj", OBJText().box({0, 0, 0}, {2, 2, 2}).text());
    writeFile(folder / "new" / "y.obj", OBJText().box({5, 0, 0}, {6, 2, 2}).text());
    // The previous dataset, whose structure "old" gets a user note that must survive failures.
    importWith(optionsFor(folder / "old.obj"));
    {
        AnatomyDB db(AppPaths::databaseURL("prova"));
        db.setNote("da ricordare", "old");
    }
    const auto manifestBefore = readFile(AppPaths::manifestURL("prova"));
    const auto packBefore = readFile(AppPaths::packURL("prova"));

    // Stopped while the files are read, while the meshes are prepared, and
    // once the new pack is written and the database is begun.
    struct Interrupted { };
    for (std::string stopAt : {"Lettura y.obj…", "Geometria 0/2…", "Costruzione del database anatomico…"}) {
        // The progress callback throws, which stops run() at that phase. The exception passes out
        // unchanged.
        EXPECT_THROW(GenericDatasetImporter(optionsFor(folder / "new")).run([&](const ImportProgress& p) {
            if (p.message == stopAt)
                throw Interrupted {};
        }),
            Interrupted)
            << stopAt;
        // After each interruption, the manifest and pack bytes are those of the previous import,
        // its note is kept, and no staging folder remains.
        EXPECT_EQ(readFile(AppPaths::manifestURL("prova")), manifestBefore);
        EXPECT_EQ(readFile(AppPaths::packURL("prova")), packBefore);
        AnatomyDB db(AppPaths::databaseURL("prova"), true);
        EXPECT_EQ(db.note("old"), "da ricordare");
        EXPECT_EQ(datasetsFolderEntries(), std::vector<std::string> {"prova"});
    }

    // A staging folder left by a crash is cleared; a complete import replaces
    // the dataset but not the user's rows: those of a structure it lacks wait
    // in the file of unplaced rows, and nothing else is left beside it. A connection still open on the
    // replaced file (the viewer's) cannot store a note where it would be lost.
    writeFile(AppPaths::datasetsDirectory() / ".prova.incoming" / "stale.txt", "x");
    // A connection opened on the previous database before the replacing import.
    AnatomyDB viewer(AppPaths::databaseURL("prova"));
    auto imported = importWith(optionsFor(folder / "new"));
    EXPECT_EQ(imported.result.manifest.structureCount, 2);
    EXPECT_EQ(datasetsFolderEntries(), std::vector<std::string> {"prova"});
    // The open connection's write on the replaced file returns nullopt instead of storing a note.
    EXPECT_EQ(viewer.setNote("persa?", "x"), std::nullopt);
    AnatomyDB db(AppPaths::databaseURL("prova"), true);
    EXPECT_EQ(db.note("old"), std::nullopt);
    // The note on "old", a structure the new dataset lacks, now waits in the unplaced rows file
    // under its former id.
    const auto unplaced = UnplacedRows::read(AppPaths::datasetDirectory("prova") / UnplacedRows::fileName);
    ASSERT_EQ(unplaced.size(), 1u);
    EXPECT_EQ(unplaced[0].formerID, "old");
    EXPECT_EQ(unplaced[0].text, "da ricordare");
    EXPECT_FALSE(db.note("x"));
    EXPECT_FALSE(db.structure("old"));
    EXPECT_TRUE(db.structure("x"));
    // The stale staging folder's contents did not end up in the dataset.
    EXPECT_FALSE(fs::exists(AppPaths::datasetDirectory("prova") / "stale.txt"));
}
