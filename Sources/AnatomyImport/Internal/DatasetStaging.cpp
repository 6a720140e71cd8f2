#include "AnatomyImport/Internal/DatasetStaging.h"

#include "AnatomyCore/Storage/AppPaths.h"
#include "AnatomyCore/Storage/FolderSwap.h"
#include "AnatomyCore/Support/FileError.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace morvena {

namespace fs = std::filesystem;

namespace {

void removeQuietly(const fs::path& folder)
{
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

} // namespace

DatasetStaging::DatasetStaging(std::string_view datasetID)
    : installed_(AppPaths::datasetDirectory(datasetID))
    , staging_(AppPaths::datasetsDirectory() / ("." + std::string(datasetID) + ".incoming"))
    , previous_(AppPaths::setAsidePath(installed_))
    , lock_(installed_)
{
    FolderSwap::putBackSetAside(installed_, previous_);
    // The lock made the datasets folder; what lies at the staging path is left by
    // an import that ended before its commit.
    removeQuietly(staging_);
    if (::mkdir(staging_.c_str(), 0755) != 0)
        throw FileError("Impossibile creare la cartella", staging_, errno);
}

DatasetStaging::~DatasetStaging()
{
    // After an exchange the replaced dataset lies at the staging path.
    removeQuietly(staging_);
}

DatasetReplacement DatasetStaging::commit(const UserRowsHandover::Matching& matching)
{
    if (committed_)
        return {}; // a second exchange would bring the old dataset back
    auto replacement = FolderSwap::replaceDataset(staging_, installed_, previous_, matching);
    committed_ = true;
    return replacement;
}

} // namespace morvena
