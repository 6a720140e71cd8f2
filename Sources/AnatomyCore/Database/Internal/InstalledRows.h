#pragma once

#include "AnatomyCore/Database/Internal/SQLite.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace morvena {

// Reads what SQLite can still read of an installed database. Damage met on
// the way is noted and read around; any other failure (descriptors, a busy
// file) throws the handover's DBError, before anything is committed.
class InstalledRows {
public:
    InstalledRows(const sqlite::Connection& installed, bool& damaged)
        : installed_(installed)
        , damaged_(damaged)
    {
    }

    // Calls `each` with every row of `table` that SQLite can read, in rowid
    // order, as a statement whose columns are the rowid and then `columns`.
    // A full scan reads the table; where it fails, the next rowid is read
    // alone, then its row: a row that fails is skipped, and where the rowid
    // itself cannot be read, the next readable one is searched for. A damaged
    // leaf costs its own rows, a damaged interior page those below it.
    template <class Each> void forEach(std::string_view table, std::string_view columns, Each&& each)
    {
        const auto from
            = ", " + std::string(columns) + " FROM " + std::string(table) + " NOT INDEXED WHERE rowid ";
        auto scan = prepare("SELECT rowid" + from + ">= ?1 ORDER BY rowid");
        if (!scan)
            return;
        auto single = prepare("SELECT rowid" + from + "= ?1");
        nextRowid_ = prepare("SELECT rowid FROM " + std::string(table)
            + " NOT INDEXED WHERE rowid >= ?1 "
              "ORDER BY rowid LIMIT 1");
        for (std::optional<std::int64_t> start = lowest; start;) {
            std::optional<std::int64_t> last;
            scan.bindInt64(1, *start);
            int stepped = SQLITE_ROW;
            while ((stepped = scan.step()) == SQLITE_ROW) {
                each(scan);
                last = scan.int64(0);
            }
            scan.reset();
            if (stepped == SQLITE_DONE)
                return;
            noteDamage();
            start = readableAfterDamage(last ? following(*last) : start, single, each);
        }
    }

    // The saved views' counter; none when the file has none, or when it
    // cannot be read.
    std::optional<std::int64_t> viewCounter();

private:
    static constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    static constexpr std::int64_t highest = std::numeric_limits<std::int64_t>::max();

    static std::optional<std::int64_t> following(std::int64_t rowid)
    {
        return rowid == highest ? std::nullopt : std::optional(rowid + 1);
    }

    // Damage is noted; anything else throws.
    void noteDamage();
    // A statement of the installed file; empty where the file lacks the table
    // or damage keeps it from compiling.
    sqlite::Statement prepare(const std::string& sql);

    enum class Probe { failed, none, found };
    // The first rowid at or after `from`, or none, or a failure to read it.
    std::pair<Probe, std::int64_t> probe(std::int64_t from);

    // Hands over rows one by one from `from` until one reads whole, and
    // returns where the scan goes on: after that row, or none at the end.
    template <class Each>
    std::optional<std::int64_t> readableAfterDamage(
        std::optional<std::int64_t> from, sqlite::Statement& single, Each&& each)
    {
        while (from) {
            const auto [found, rowid] = probe(*from);
            if (found == Probe::none)
                return std::nullopt;
            if (found == Probe::failed) {
                from = firstReadableKey(*from);
                continue;
            }
            single.bindInt64(1, rowid);
            const int result = single.step();
            if (result == SQLITE_ROW)
                each(single);
            single.reset();
            if (result != SQLITE_ROW && result != SQLITE_DONE)
                noteDamage(); // this row is skipped
            if (result == SQLITE_ROW)
                return following(rowid);
            from = following(rowid);
        }
        return std::nullopt;
    }

    // The smallest key above `failing` whose probe succeeds, or none: the step
    // doubles from `failing` until a probe succeeds, then halves back, since
    // the failing keys of one damaged page are one run.
    std::optional<std::int64_t> firstReadableKey(std::int64_t failing);

    const sqlite::Connection& installed_;
    bool& damaged_;
    sqlite::Statement nextRowid_;
};

} // namespace morvena
