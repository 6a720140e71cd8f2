#pragma once

#include "AnatomyCore/Download/DatasetCatalog.h"
#include "AnatomyCore/Storage/DatasetReplacement.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace morvena {

// Downloads the archive of one catalog entry, resuming after interruptions,
// and installs it as the dataset's folder, reporting each step as a Stage.
//
// start() reports `preparing` (or a failure for an unusable entry) on the
// caller's thread; everything after that (transfer, resumptions, checksum,
// extraction, folder swap) runs on the download's own worker thread, which
// calls the stage handler. Once cancel() has returned no further stage is
// reported. Destroying the object cancels the download and waits for its
// thread.
class DatasetDownload {
public:
    struct Stage {
        enum class Kind { downloading, failed, preparing, verifying, installing, done };

        Kind kind = Kind::preparing;
        std::int64_t received = 0; // downloading only
        std::int64_t total = 0; // downloading only
        std::string message; // failed only: the Italian text to show
        // done only: what became of the user's rows of the version installed
        // before, and of its database where SQLite found it damaged
        // (FolderSwap::replaceDataset).
        DatasetReplacement replacement;

        static Stage downloading(std::int64_t received, std::int64_t total);
        static Stage failed(std::string message);
        static Stage preparing() { return {Kind::preparing}; }
        static Stage verifying() { return {Kind::verifying}; }
        static Stage installing() { return {Kind::installing}; }
        static Stage done(DatasetReplacement replacement = {})
        {
            return {Kind::done, 0, 0, {}, std::move(replacement)};
        }

        // What a progress bar shows: the transfer fills at most 90 percent.
        double fraction() const;
        bool operator==(const Stage&) const = default;
    };

    using StageHandler = std::function<void(const Stage&)>;

    DatasetDownload(DatasetCatalog::Entry entry, StageHandler onStage);
    ~DatasetDownload();
    DatasetDownload(const DatasetDownload&) = delete;
    DatasetDownload& operator=(const DatasetDownload&) = delete;

    const DatasetCatalog::Entry& entry() const;
    // Begins the transfer; later calls do nothing.
    void start();
    // Stops the transfer or the installation; the installed dataset stays as it
    // was unless the new one already took its place. Reports nothing more.
    void cancel();
    // Whether cancel() has been called. A stage handler, which cancel() waits for,
    // may ask from the download's thread.
    bool isCancelled() const;

private:
    struct Worker;
    std::shared_ptr<Worker> worker_;
    std::thread thread_;
};

} // namespace morvena
