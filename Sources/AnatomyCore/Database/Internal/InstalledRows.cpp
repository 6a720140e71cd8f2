/*
 * Implements the non-template parts of InstalledRows: looking up the saved views' counter, turning
 * a failed step into either the caller's damage flag or a thrown handover error, and probing for
 * rowids that can still be read. probe and firstReadableKey step the nextRowid_ statement that
 * forEach prepares for its table, so they only run inside a forEach call.
 */
#include "AnatomyCore/Database/Internal/InstalledRows.h"

#include "AnatomyCore/Database/DBError.h"

namespace morvena {

namespace {

// Saved views are numbered by an ever-growing counter.
constexpr std::string_view viewCounterName = "saved_views";

} // namespace

std::optional<std::int64_t> InstalledRows::viewCounter()
{
    // A file without sqlite_sequence gets an empty statement here and reads as no counter. Any
    // other compile failure has already been through noteDamage.
    auto counter = prepare("SELECT seq FROM sqlite_sequence WHERE name = ?1");
    if (!counter)
        return std::nullopt;
    counter.bindText(1, viewCounterName);
    const int result = counter.step();
    // optionalInt64 keeps a NULL seq as none rather than 0.
    if (result == SQLITE_ROW)
        return counter.optionalInt64(0);
    if (result != SQLITE_DONE)
        noteDamage();
    return std::nullopt;
}

void InstalledRows::noteDamage()
{
    // The flag is the caller's bool, held by reference, so damage noted here outlives this reader.
    if (!DBError::isDamage(sqlite3_extended_errcode(installed_.get())))
        throw installed_.failure(DBError::Kind::handover);
    damaged_ = true;
}

sqlite::Statement InstalledRows::prepare(const std::string& sql)
{
    auto statement = installed_.tryPrepare(sql);
    // A table the file lacks is not damage: the empty statement alone tells the caller to skip
    // that table.
    if (!statement && !sqlite::lacksTable(installed_))
        noteDamage();
    return statement;
}

std::pair<InstalledRows::Probe, std::int64_t> InstalledRows::probe(std::int64_t from)
{
    nextRowid_.bindInt64(1, from);
    const int result = nextRowid_.step();
    // The rowid is read before reset, which discards the current row.
    const std::int64_t rowid = result == SQLITE_ROW ? nextRowid_.int64(0) : 0;
    nextRowid_.reset();
    if (result == SQLITE_ROW)
        return {Probe::found, rowid};
    if (result == SQLITE_DONE)
        return {Probe::none, 0};
    noteDamage();
    return {Probe::failed, 0};
}

std::optional<std::int64_t> InstalledRows::firstReadableKey(std::int64_t failing)
{
    std::uint64_t step = 1;
    std::int64_t good = failing;
    for (;;) {
        // Unsigned arithmetic keeps the distance to highest from overflowing for negative keys:
        // failing = -5 gives room = highest + 5. Once step reaches room, the probe lands on
        // highest itself.
        const auto room = static_cast<std::uint64_t>(highest) - static_cast<std::uint64_t>(failing);
        good = step >= room ? highest : static_cast<std::int64_t>(static_cast<std::uint64_t>(failing) + step);
        // A probe that finds no rowid also ends the search; the caller's next probe then reports
        // the table's end.
        if (probe(good).first != Probe::failed)
            break;
        if (good == highest)
            return std::nullopt;
        failing = good;
        step *= 2;
    }
    // With keys 101 to 108 failing after 100: the probes at 101, 103 and 107 fail and the one at
    // 115 succeeds. Halving then probes 111 (good), 109 (good) and 108 (failing), and 109 is
    // returned.
    while (static_cast<std::uint64_t>(good) - static_cast<std::uint64_t>(failing) > 1) {
        const auto middle = static_cast<std::int64_t>(static_cast<std::uint64_t>(failing)
            + (static_cast<std::uint64_t>(good) - static_cast<std::uint64_t>(failing)) / 2);
        (probe(middle).first == Probe::failed ? failing : good) = middle;
    }
    return good;
}

} // namespace morvena
