#pragma once

#include "AnatomyCore/Database/UserRowsReport.h"
#include "AnatomyCore/Storage/DamagedDatabase.h"

#include <optional>
#include <string>

namespace morvena {

// What putting a new version of a dataset in place of the installed one did
// with the user's rows (FolderSwap::replaceDataset): the damaged database it
// kept, if any, and where each row went.
struct DatasetReplacement {
    std::optional<DamagedDatabase::Kept> keptDatabase;
    UserRowsReport rows;

    // What the user is told once the new version is in place: the kept
    // database's notice, then the rows' report; empty when all is as before.
    std::string notice() const;

    bool operator==(const DatasetReplacement&) const = default;
};

} // namespace morvena
