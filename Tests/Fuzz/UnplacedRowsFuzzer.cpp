// Reads arbitrary bytes as a dataset's file of unplaced rows, as a handover to
// a new version does. Rows that read must survive their own writing unchanged:
// each handover writes back what it read.
#include "AnatomyCore/Database/UnplacedRows.h"
#include "AnatomyCore/Support/FileError.h"
#include "FuzzSupport.h"

using namespace morvena;
using namespace morvena::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const auto file = sandbox() / "righe-non-collocate.json";
    writeFile(file, bytesOf(data, size));
    std::vector<UnplacedRows::Row> rows;
    try {
        rows = UnplacedRows::read(file);
    } catch (const FileError&) {
        return 0;
    }
    UnplacedRows::write(file, rows);
    require(UnplacedRows::read(file) == rows);
    return 0;
}
