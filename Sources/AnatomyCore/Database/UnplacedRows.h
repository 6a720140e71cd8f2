#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace morvena {

// The user's notes, bookmarks and saved views' references that no structure of
// a new version of a dataset shows, kept out of its database in one UTF-8 JSON
// file of the dataset's folder, "righe-non-collocate.json", that a person can
// read. Each handover to a newer version gives back the rows whose structure
// has come back, and carries the others on: none is ever dropped.
class UnplacedRows {
public:
    static constexpr std::string_view fileName = "righe-non-collocate.json";
    // Far beyond what a person writes: it only stops a mistaken file from
    // filling the memory.
    static constexpr std::size_t maxFileBytes = std::size_t {512} << 20;

    struct Row {
        enum class Kind { note, bookmark, viewReference };
        Kind kind = Kind::note;
        std::string formerID;
        std::string formerName; // the structure's English name; empty where unknown
        // Seconds since 1970: when the note changed, the bookmark or the view was made.
        double time = 0;
        std::string text; // a note's
        // A view's reference: the view, and the list of its payload that named the structure.
        std::int64_t viewID = 0;
        std::string viewName;
        std::string list;
        bool operator==(const Row&) const = default;
    };

    // The rows of the file, none where it does not exist. Throws FileError
    // where it cannot be read or holds anything but such rows.
    static std::vector<Row> read(const std::filesystem::path& file);
    // Writes the rows over the file, whole or not at all. Throws FileError.
    static void write(const std::filesystem::path& file, std::span<const Row> rows);
};

} // namespace morvena
