#pragma once

#include "AnatomyCore/Database/UnplacedRows.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

namespace morvena {

// What a handover did with the user's rows that did not simply stay on their
// structure's id, said to whoever ran the import or the download. Nothing to
// say when every row stayed where it was.
class UserRowsReport {
public:
    enum class Outcome {
        moved, // on the same structure, under its new id
        pairedByPositionOnly, // on the structure the file's order gives: worth a look
        kept, // no structure shows it: out to the file of unplaced rows
        keptAlreadyUnplaced, // of those, rows no structure showed before either
        returned, // back from that file on its structure
        // back on a structure of a name the new version repeats: only its id's
        // place in the file says it is the row's own, worth a look
        returnedByPositionOnly,
    };
    static constexpr std::size_t outcomeCount = 6;
    using Kind = UnplacedRows::Row::Kind;

    struct Counts {
        std::int64_t notes = 0;
        std::int64_t bookmarks = 0;
        std::int64_t viewReferences = 0;
        bool operator==(const Counts&) const = default;
        Counts operator+(const Counts& other) const
        {
            return {notes + other.notes, bookmarks + other.bookmarks, viewReferences + other.viewReferences};
        }
    };

    // One row of `kind` on the structure that had `formerID`, named `formerName`
    // (empty where unknown).
    void add(Outcome outcome, Kind kind, const std::string& formerID, const std::string& formerName);
    // Rows were left on their ids, without looking for their structures, and why.
    void pairingNotAttempted(std::string reason) { notAttempted_ = std::move(reason); }
    // A saved view whose payload is no view state: its references stay unchecked.
    void viewNotChecked(const std::string& name);
    void setUnplacedFile(std::filesystem::path file) { unplacedFile_ = std::move(file); }

    const Counts& counts(Outcome outcome) const { return groups_[index(outcome)].counts; }
    bool empty() const;
    // Lines in Italian, or nothing when the report is empty.
    std::string text() const;

    bool operator==(const UserRowsReport&) const = default;

private:
    // The structures named for one outcome: the first few, then how many more.
    struct Group {
        Counts counts;
        std::unordered_set<std::string> formerIDs;
        std::vector<std::string> shown;
        bool operator==(const Group&) const = default;
    };
    static std::size_t index(Outcome outcome) { return static_cast<std::size_t>(outcome); }
    std::string line(Outcome outcome, std::string_view heading) const;

    std::array<Group, outcomeCount> groups_;
    std::string notAttempted_;
    std::vector<std::string> uncheckedViews_; // the first few
    std::size_t uncheckedViewCount_ = 0;
    std::filesystem::path unplacedFile_;
};

} // namespace morvena
