// A model edited and imported again under the same id, through the real
// mrvtool: each note, bookmark and saved view's reference stays on its
// structure, is said to be paired by its place in the file alone, or waits in
// the file of unplaced rows until its structure comes back.
#include "../../AnatomyCoreTests/AnatomyDBTestSupport.h"
#include "DatasetFixtures.h"
#include "ToolSandbox.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <sstream>

using namespace morvena;
using namespace morvena::test;
using testing::ElementsAreArray;

namespace {

namespace fs = std::filesystem;

// "Heart, Rib:2": one object per name, with as many triangles as the number
// after ":" (one by default), so that the number gives its shape.
std::string model(const std::string& objects)
{
    // vertex is the 1-based OBJ index of the current object's first vertex, and index counts
    // objects. For "Heart, Rib:2", Heart gets three vertices and the face 1 2 3; Rib gets four
    // vertices starting at x 10 and the faces 4 5 6 and 4 6 7.
    std::ostringstream text;
    std::istringstream list(objects);
    int vertex = 1, index = 0;
    // std::ws skips the space after each comma, and getline splits the list on ','.
    for (std::string item; std::getline(list >> std::ws, item, ',');) {
        const auto colon = item.find(':');
        // Without a colon, substr(0, npos) below takes the whole item as the name, and the object
        // gets one triangle.
        const int triangles = colon == std::string::npos ? 1 : std::stoi(item.substr(colon + 1));
        text << "o " << item.substr(0, colon) << "\n";
        // A fan of n triangles needs n + 2 vertices. x shifts by ten per object and y alternates 0
        // and 1, so objects with the same name differ only in position and triangle count.
        for (int v = 0; v < triangles + 2; ++v)
            text << "v " << index * 10 + v << " " << v % 2 << " 0\n";
        for (int t = 0; t < triangles; ++t)
            text << "f " << vertex << " " << vertex + t + 1 << " " << vertex + t + 2 << "\n";
        vertex += triangles + 2;
        ++index;
    }
    return text.str();
}

// One re-import scenario. reports[i - 1] is compared with what import i prints after its first
// four lines, and options are added to every import command, including the first.
struct Follow {
    std::string name;
    std::vector<std::string> models; // imported in turn; the user's rows go in after the first
    std::vector<std::string> noted; // a note and a bookmark on each id, and one view hiding them all
    std::map<std::string, std::string> expected; // where each note and bookmark ends
    std::string view; // the view's payload after the last import
    std::vector<std::vector<std::string>> reports; // what each later import says after its summary
    std::vector<std::string> kept; // the kept file, after the last import
    std::vector<std::string> options = {};
    std::string viewBefore = {}; // the view's payload as written, when not the one made of `noted`
};

// Placeholder in the expected reports; keptIn is swapped, line for line, for this sandbox's path
// to righe-non-collocate.json before comparing.
const std::string file = "{file}";
const std::string header = "Annotazioni, segnalibri e viste salvate dopo la nuova versione del dataset:";
const std::string keptIn = "  righe conservate in " + file;

} // namespace

TEST(ToolReimport, eachRowFollowsItsStructureOrIsKeptAndSaid)
{
    // Fields in order: name, models, noted ids, where each note and bookmark ends, final view
    // payload, reports of each later import, kept unplaced rows, and then, in some cases, options
    // and viewBefore.
    const Follow cases[] = {
        {"an object added at the start", {"Heart, Vertebra, Vertebra", "Lung, Heart, Vertebra, Vertebra"},
            {"vertebra_2", "heart"}, {{"vertebra_2", "vertebra_3"}, {"heart", "heart"}},
            R"({"hiddenStructures":["vertebra_3", "heart"],"selected":["vertebra_3"]})",
            {{header,
                "  seguono la loro struttura, che ha un nuovo identificativo: 1 annotazione, 1 segnalibro e "
                "2 riferimenti nelle viste salvate — «Vertebra» (vertebra_2)"}},
            {}, {}, R"({"hiddenStructures":["vert\u0065bra_2", "heart"],"selected":["vertebra_2"]})"},
        {"a same-named object added at the start", {"Rib:1, Rib:2, Heart", "Rib:3, Rib:1, Rib:2, Heart"},
            {"rib", "rib_1"}, {{"rib", "rib_1"}, {"rib_1", "rib_2"}},
            R"({"hiddenStructures":["rib_1","rib_2"]})",
            {{header,
                "  associati alla struttura solo per la sua posizione nel file, da controllare: 2 "
                "annotazioni, 2 "
                "segnalibri e 2 riferimenti nelle viste salvate — «Rib», «Rib» (rib_1)"}},
            {}},
        {"two equal ribs and a differently shaped rib added before them", {"Rib, Rib", "Rib:2, Rib, Rib"},
            {"rib", "rib_1"}, {{"rib", "rib_1"}, {"rib_1", "rib_2"}},
            R"({"hiddenStructures":["rib_1","rib_2"]})",
            {{header,
                "  associati alla struttura solo per la sua posizione nel file, da controllare: 2 "
                "annotazioni, 2 "
                "segnalibri e 2 riferimenti nelle viste salvate — «Rib», «Rib» (rib_1)"}},
            {}},
        {"two equal-shaped objects with one reshaped", {"Rib, Rib", "Rib, Rib:2"}, {"rib", "rib_1"},
            {{"rib", "rib"}, {"rib_1", "rib_1"}}, R"({"hiddenStructures":["rib","rib_1"]})",
            {{header,
                "  associati alla struttura solo per la sua posizione nel file, da controllare: 1 "
                "annotazione, 1 segnalibro e 1 riferimento nelle viste salvate — «Rib» (rib_1)"}},
            {}},
        {"renamed", {"Heart, Lung", "Heart muscle, Lung"}, {"heart", "lung"}, {{"lung", "lung"}},
            R"({"hiddenStructures":["lung"]})",
            {{header,
                "  nessuna struttura li mostra più, conservati a parte: 1 annotazione, 1 segnalibro e 1 "
                "riferimento nelle viste salvate — «Heart»",
                keptIn}},
            {"note heart", "bookmark heart", "viewReference heart"}},
        {"removed, and then added back", {"Heart, Lung, Brain", "Lung, Brain", "Lung, Heart, Brain"},
            {"heart", "lung"}, {{"heart", "heart"}, {"lung", "lung"}},
            R"({"hiddenStructures":["lung","heart"]})",
            {{header,
                 "  nessuna struttura li mostra più, conservati a parte: 1 annotazione, 1 segnalibro e 1 "
                 "riferimento nelle viste salvate — «Heart»",
                 keptIn},
                {header,
                    "  tornati sulla loro struttura: 1 annotazione, 1 segnalibro e 1 riferimento nelle viste "
                    "salvate — «Heart»"}},
            {}},
        {"back on a repeated name by its place in the file alone",
            {"Rib, Rib, Heart", "Rib, Rib, Rib", "Rib", "Rib, Rib, Rib"}, {"rib_1"}, {{"rib_1", "rib_1"}},
            R"({"hiddenStructures":["rib_1"]})",
            {{header,
                 "  associati alla struttura solo per la sua posizione nel file, da controllare: 1 "
                 "annotazione, 1 segnalibro e 1 riferimento nelle viste salvate — «Rib» (rib_1)"},
                {header,
                    "  nessuna struttura li mostra più, conservati a parte: 1 annotazione, 1 segnalibro e 1 "
                    "riferimento nelle viste salvate — «Rib» (rib_1)",
                    keptIn},
                {header,
                    "  tornati su una struttura dal nome ripetuto solo per la sua posizione nel file, da "
                    "controllare: 1 annotazione, 1 segnalibro e 1 riferimento nelle viste salvate — «Rib» "
                    "(rib_1)"}},
            {}},
        {"two rows meeting on one id", {"Femore\u200bsinistro, Lung", "Lung, Femore\u200bsinistro"},
            {"femoresinistro", "femore\u200bsinistro"}, {{"femoresinistro", "femoresinistro"}},
            R"({"hiddenStructures":["femoresinistro","femoresinistro"]})",
            {{header,
                "  seguono la loro struttura, che ha un nuovo identificativo: 1 riferimento nelle viste "
                "salvate — «Femore?sinistro» (femore?sinistro)",
                "  nessuna struttura li mostra più, conservati a parte: 1 annotazione e 1 segnalibro — "
                "«Femore?sinistro» (femore?sinistro)",
                keptIn}},
            {"note femore\u200bsinistro", "bookmark femore\u200bsinistro"}},
        {"a dangling row from an earlier version", {"Heart, Lung", "Heart, Lung", "Heart, Lung"},
            {"heart", "vecchio"}, {{"heart", "heart"}}, R"({"hiddenStructures":["heart"]})",
            {{header,
                 "  nessuna struttura li mostra più, conservati a parte: 1 annotazione, 1 segnalibro e 1 "
                 "riferimento nelle viste salvate — «vecchio»",
                 "  di questi, già senza struttura prima: 1 annotazione, 1 segnalibro e 1 riferimento nelle "
                 "viste salvate — «vecchio»",
                 keptIn},
                {}},
            {"note vecchio", "bookmark vecchio", "viewReference vecchio"}},
        {"welding pairs by the file's order alone", {"Rib:1, Rib:2, Heart", "Rib:3, Rib:1, Rib:2, Heart"},
            {"rib", "rib_1"}, {{"rib", "rib"}, {"rib_1", "rib_1"}}, R"({"hiddenStructures":["rib","rib_1"]})",
            {{header,
                "  associati alla struttura solo per la sua posizione nel file, da controllare: 2 "
                "annotazioni, 2 "
                "segnalibri e 2 riferimenti nelle viste salvate — «Rib», «Rib» (rib_1)"}},
            {}, {"--weld", "0.001"}},
        {"the same file again", {"Rib, Rib, Heart", "Rib, Rib, Heart"}, {"rib_1", "heart"},
            {{"rib_1", "rib_1"}, {"heart", "heart"}}, R"({"hiddenStructures":["rib_1","heart"]})", {{}}, {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // A fresh sandbox per case, so rows and kept files from one case never reach the next.
        ToolSandbox sandbox;
        const auto input = sandbox.workFolder() / "modello.obj";
        const auto folder = sandbox.datasetFolder("modello");
        // The first four printed lines, or all of them if there are fewer, are dropped so that
        // only the report after the summary is compared; an empty vector means the import said
        // nothing more.
        const auto import = [&](const std::string& objects) {
            writeFile(input, model(objects));
            std::vector<std::string> words {"import", "--input", input.string(), "--id", "modello", "--name",
                "Modello", "--license", "CC0", "--attribution", "io"};
            words.insert(words.end(), row.options.begin(), row.options.end());
            const auto result = sandbox.run(words);
            EXPECT_EQ(result.status, 0) << result.err;
            const auto printed = lines(result.out);
            return std::vector(
                printed.begin() + std::min<std::ptrdiff_t>(4, std::ssize(printed)), printed.end());
        };
        import(row.models.front());
        {
            // The rows go in through raw SQL right after the first import: each noted id gets the
            // note "nota <id>" and a bookmark, and one view hides every noted id in order unless
            // viewBefore supplies the payload.
            RawDatabase db(folder / "anatomy.sqlite");
            std::string hidden;
            for (const auto& id : row.noted) {
                db.exec("INSERT INTO notes VALUES ('" + id + "', 'nota " + id + "', 1)");
                db.exec("INSERT INTO bookmarks VALUES ('" + id + "', 1)");
                hidden += (hidden.empty() ? "\"" : ",\"") + id + "\"";
            }
            const auto payload
                = row.viewBefore.empty() ? R"({"hiddenStructures":[)" + hidden + "]}" : row.viewBefore;
            db.exec(
                "INSERT INTO saved_views(name, payload, created_at) VALUES ('vista', '" + payload + "', 1)");
        }
        // Import i is checked against reports[i - 1]; a case with fewer reports than later imports
        // would throw from at().
        for (std::size_t i = 1; i < row.models.size(); ++i) {
            auto expected = row.reports.at(i - 1);
            for (auto& line : expected)
                if (line == keptIn)
                    line = "  righe conservate in " + (folder / "righe-non-collocate.json").string();
            EXPECT_THAT(import(row.models[i]), ElementsAreArray(expected)) << "import " << i;
        }
        RawDatabase db(folder / "anatomy.sqlite");
        std::vector<std::string> notes, bookmarks;
        // Every final id gets one note and one bookmark; the note body keeps its original id, e.g.
        // "rib_1|nota rib" when the note on rib moved to rib_1.
        for (const auto& [from, to] : row.expected) {
            notes.push_back(to + "|nota " + from);
            bookmarks.push_back(to);
        }
        EXPECT_THAT(db.rows("SELECT concept_id, body FROM notes"), testing::UnorderedElementsAreArray(notes));
        EXPECT_THAT(
            db.rows("SELECT concept_id FROM bookmarks"), testing::UnorderedElementsAreArray(bookmarks));
        // The saved view's payload is compared as an exact string, so rewritten references must
        // keep the JSON's exact text, not just its meaning.
        EXPECT_EQ(db.scalar("SELECT payload FROM saved_views"), row.view);
        // The unplaced rows read as "<kind> <former id>", in file order; empty when no such file
        // exists.
        EXPECT_EQ(unplacedRows(folder), row.kept);
    }
}
