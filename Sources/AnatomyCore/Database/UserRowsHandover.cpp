#include "AnatomyCore/Database/UserRowsHandover.h"

#include "AnatomyCore/Database/DBError.h"
#include "AnatomyCore/Database/Internal/AnatomySchema.h"
#include "AnatomyCore/Database/Internal/FileIdentity.h"
#include "AnatomyCore/Database/Internal/InstalledRows.h"
#include "AnatomyCore/Database/Internal/RowPlacement.h"
#include "AnatomyCore/Database/Internal/SQLite.h"
#include "AnatomyCore/Database/Internal/SQLiteVerdict.h"
#include "AnatomyCore/Database/Internal/SavedViewReferences.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace morvena {

namespace {

namespace fs = std::filesystem;

using Row = UnplacedRows::Row;
using Kind = Row::Kind;
using Outcome = UserRowsReport::Outcome;
using Structure = StructurePairing::Structure;

// The viewer holds the write lock only while it stores one row; waiting well
// beyond that keeps a handover from failing on a dataset that is open.
constexpr int busyTimeoutMilliseconds = 5000;

const std::string_view notesTable = AnatomySchema::userTables[0];
const std::string_view bookmarksTable = AnatomySchema::userTables[1];
const std::string_view viewsTable = AnatomySchema::userTables[2];
// Saved views are numbered by an ever-growing counter; numbers of views the
// user deleted stay used in the new database too.
const std::string_view viewCounterName = viewsTable;

DBError handoverFailure(const sqlite::Connection& connection)
{
    return connection.failure(DBError::Kind::handover);
}

// Closing would checkpoint the "-wal" into the damaged file, whose inode the
// kept copy shares as a hard link, and delete it; both stay as they are.
void leaveAsFound(sqlite::Connection& installed)
{
    sqlite3_db_config(installed.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    installed.keepSideFilesOnClose();
}

// Also true when the file cannot be looked at: opening it then says why.
bool mayExist(const fs::path& file)
{
    std::error_code error;
    return fs::status(file, error).type() != fs::file_type::not_found;
}

std::unique_ptr<sqlite::Connection> openForWriting(const fs::path& file)
{
    auto connection = std::make_unique<sqlite::Connection>(file, SQLITE_OPEN_READWRITE);
    sqlite3_busy_timeout(connection->get(), busyTimeoutMilliseconds);
    return connection;
}

void run(sqlite::Connection& connection, const std::string& sql)
{
    if (!connection.tryExecute(sql))
        throw handoverFailure(connection);
}

sqlite::Statement prepared(const sqlite::Connection& connection, const std::string& sql)
{
    auto statement = connection.tryPrepare(sql);
    if (!statement)
        throw handoverFailure(connection);
    return statement;
}

// A note or a bookmark as the installed file holds it; a bookmark has no text.
struct MarkRow {
    std::string conceptID;
    std::string text;
    double time = 0;
};

struct ViewRow {
    std::int64_t id = 0;
    std::string name;
    std::string payload;
    double createdAt = 0;
};

// What SQLite can read of the installed user rows. Rows the new schema cannot
// hold (a note without text) were never readable and are left out.
struct InstalledUserRows {
    std::vector<MarkRow> notes;
    std::vector<MarkRow> bookmarks;
    std::vector<ViewRow> views;
    std::optional<std::int64_t> viewCounter;
};

InstalledUserRows readUserRows(InstalledRows& installed)
{
    InstalledUserRows rows;
    installed.forEach(notesTable, "concept_id, body, updated_at", [&](const sqlite::Statement& row) {
        if (!row.isNull(2) && !row.isNull(3))
            rows.notes.push_back({row.requiredText(1), row.requiredText(2), row.real(3)});
    });
    installed.forEach(bookmarksTable, "concept_id, created_at", [&](const sqlite::Statement& row) {
        if (!row.isNull(2))
            rows.bookmarks.push_back({row.requiredText(1), {}, row.real(2)});
    });
    installed.forEach(viewsTable, "id, name, payload, created_at", [&](const sqlite::Statement& row) {
        if (!row.isNull(2) && !row.isNull(3) && !row.isNull(4))
            rows.views.push_back({row.int64(1), row.requiredText(2), row.requiredText(3), row.real(4)});
    });
    rows.viewCounter = installed.viewCounter();
    return rows;
}

// A version's structures in the order of the file they came from, which is
// the order the import wrote them in, with their shapes where known.
struct StructureList {
    std::optional<std::vector<Structure>> structures; // none where they cannot be read
    std::string failure; // why not, as a clause
};

StructureList readStructures(
    const sqlite::Connection& db, const std::optional<UserRowsHandover::Shapes>& shapes)
{
    auto statement = db.tryPrepare("SELECT concept_id, name_en FROM main.structures"
                                   " WHERE typeof(concept_id) = 'text' ORDER BY rowid");
    if (!statement)
        return {std::nullopt, db.failureReason()};
    std::vector<Structure> structures;
    int stepped = SQLITE_ROW;
    while ((stepped = statement.step()) == SQLITE_ROW) {
        auto& structure
            = structures.emplace_back(Structure {statement.requiredText(0), statement.requiredText(1)});
        if (shapes)
            if (const auto found = shapes->find(structure.id); found != shapes->end())
                structure.shape = found->second;
    }
    if (stepped != SQLITE_DONE)
        return {std::nullopt, db.failureReason()};
    return {std::move(structures), {}};
}

// The user rows as they go into the incoming database, what could not go, and
// what the report says of them.
class Placing {
public:
    Placing(sqlite::Connection& incoming, const RowPlacement& placement, UserRowsReport& report)
        : incoming_(incoming)
        , placement_(placement)
        , report_(report)
    {
    }

    // A structure's own rows first: a row that reaches the structure only
    // through a former id finds its place taken, and is kept apart.
    void marks(Kind kind, const std::vector<MarkRow>& rows)
    {
        auto own = prepared(incoming_, ownInsert(kind));
        auto ifFree = prepared(incoming_, insertIfFree(kind));
        std::vector<std::pair<const MarkRow*, RowPlacement::Place>> throughFormerIDs;
        for (const auto& row : rows) {
            auto place = placement_.of(row.conceptID);
            if (!place.target)
                keep(kind, row, place);
            else if (!place.target->own)
                throughFormerIDs.emplace_back(&row, std::move(place));
            else {
                insert(own, kind, place.target->id, row);
                tell(place, kind, row.conceptID);
            }
        }
        for (auto& [row, place] : throughFormerIDs) {
            if (insert(ifFree, kind, place.target->id, *row)) {
                tell(place, kind, row->conceptID);
            } else {
                place.alreadyUnplaced = false;
                keep(kind, *row, place);
            }
        }
    }

    // Rewrites each view's references to the structures' new ids; one that
    // names no structure leaves its list for the file.
    void views(const std::vector<ViewRow>& rows, std::vector<std::optional<SavedViewReferences>>& references)
    {
        for (const auto& view : rows) {
            auto& found = references.emplace_back(SavedViewReferences::find(view.payload));
            if (!found) {
                report_.viewNotChecked(view.name);
                continue;
            }
            const auto& listed = found->references(); // renaming and removing leave it as read
            for (std::size_t i = 0; i < listed.size(); ++i) {
                const auto& reference = listed[i];
                const auto place = placement_.of(reference.id);
                if (!place.target) {
                    found->remove(i);
                    Row kept {.kind = Kind::viewReference,
                        .formerID = reference.id,
                        .formerName = place.formerName,
                        .time = view.createdAt,
                        .viewID = view.id,
                        .viewName = view.name,
                        .list = std::string(reference.list)};
                    keepRow(std::move(kept), place.alreadyUnplaced);
                    continue;
                }
                if (place.target->id != reference.id)
                    found->rename(i, place.target->id);
                tell(place, Kind::viewReference, reference.id);
            }
        }
    }

    // Rows kept by an earlier version come back where their structure is again
    // and has no row of its own; the others stay, ahead of this time's.
    std::vector<Row> returns(const std::vector<Row>& keptBefore, const std::vector<ViewRow>& views,
        std::vector<std::optional<SavedViewReferences>>& references)
    {
        auto ifFree = std::array {
            prepared(incoming_, insertIfFree(Kind::note)), prepared(incoming_, insertIfFree(Kind::bookmark))};
        std::unordered_map<std::int64_t, std::size_t> viewAt;
        for (std::size_t i = 0; i < views.size(); ++i)
            viewAt.emplace(views[i].id, i);
        std::vector<Row> stillKept;
        for (const auto& row : keptBefore) {
            const auto target = placement_.returnOf(row);
            bool returned = false;
            if (target && row.kind != Kind::viewReference) {
                auto& insertion = ifFree[row.kind == Kind::note ? 0 : 1];
                returned = insert(insertion, row.kind, target->id, {row.formerID, row.text, row.time});
            } else if (target) {
                const auto view = viewAt.find(row.viewID);
                auto* found
                    = view != viewAt.end() && references[view->second] ? &*references[view->second] : nullptr;
                returned
                    = found && !found->names(row.list, target->id) && found->append(row.list, target->id);
            }
            if (returned)
                report_.add(target->how == RowPlacement::How::same ? Outcome::returned
                                                                   : Outcome::returnedByPositionOnly,
                    row.kind, row.formerID, row.formerName);
            else
                stillKept.push_back(row);
        }
        return stillKept;
    }

    std::vector<Row> takeKept() { return std::move(kept_); }

private:
    static std::string ownInsert(Kind kind)
    {
        // A note whose id a damaged unique index let in twice keeps its newer
        // text; one bookmark stays per structure.
        if (kind == Kind::note)
            return "INSERT INTO main.notes(concept_id, body, updated_at) VALUES (?1, ?2, ?3)"
                   " ON CONFLICT(concept_id) DO UPDATE SET body = excluded.body, updated_at = "
                   "excluded.updated_at"
                   " WHERE excluded.updated_at >= notes.updated_at";
        return "INSERT OR IGNORE INTO main.bookmarks(concept_id, created_at) VALUES (?1, ?3)";
    }

    static std::string insertIfFree(Kind kind)
    {
        if (kind == Kind::note)
            return "INSERT INTO main.notes(concept_id, body, updated_at) VALUES (?1, ?2, ?3)"
                   " ON CONFLICT DO NOTHING";
        return "INSERT INTO main.bookmarks(concept_id, created_at) VALUES (?1, ?3) ON CONFLICT DO NOTHING";
    }

    // Whether the statement added the row: one that waits for a free place
    // may find it taken.
    bool insert(sqlite::Statement& statement, Kind kind, const std::string& id, const MarkRow& row)
    {
        statement.bindText(1, id);
        if (kind == Kind::note)
            statement.bindText(2, row.text);
        statement.bindDouble(3, row.time);
        const bool done = statement.stepDone();
        statement.reset();
        if (!done)
            throw handoverFailure(incoming_);
        return sqlite3_changes(incoming_.get()) > 0;
    }

    void tell(const RowPlacement::Place& place, Kind kind, const std::string& formerID)
    {
        using How = RowPlacement::How;
        if (place.target->how != How::same)
            report_.add(place.target->how == How::moved ? Outcome::moved : Outcome::pairedByPositionOnly,
                kind, formerID, place.formerName);
    }

    void keep(Kind kind, const MarkRow& row, const RowPlacement::Place& place)
    {
        keepRow({.kind = kind,
                    .formerID = row.conceptID,
                    .formerName = place.formerName,
                    .time = row.time,
                    .text = kind == Kind::note ? row.text : std::string()},
            place.alreadyUnplaced);
    }

    void keepRow(Row row, bool alreadyUnplaced)
    {
        // A note or bookmark a damaged index let in twice is kept once, a note
        // with its newer text, as in the database.
        if (row.kind != Kind::viewReference) {
            const auto [found, added] = keptMarks_.try_emplace({row.kind, row.formerID}, kept_.size());
            if (!added) {
                if (auto& earlier = kept_[found->second]; row.time >= earlier.time)
                    earlier = std::move(row);
                return;
            }
        }
        report_.add(Outcome::kept, row.kind, row.formerID, row.formerName);
        if (alreadyUnplaced)
            report_.add(Outcome::keptAlreadyUnplaced, row.kind, row.formerID, row.formerName);
        kept_.push_back(std::move(row));
    }

    sqlite::Connection& incoming_;
    const RowPlacement& placement_;
    UserRowsReport& report_;
    std::vector<Row> kept_;
    std::map<std::pair<Kind, std::string>, std::size_t> keptMarks_; // where each kept note or bookmark is
};

void insertViews(sqlite::Connection& incoming, const std::vector<ViewRow>& views,
    const std::vector<std::optional<SavedViewReferences>>& references)
{
    auto insert = prepared(incoming,
        "INSERT OR IGNORE INTO main.saved_views(id, name, payload, created_at) VALUES (?1, ?2, ?3, ?4)");
    for (std::size_t i = 0; i < views.size(); ++i) {
        insert.bindInt64(1, views[i].id);
        insert.bindText(2, views[i].name);
        insert.bindText(3, references[i] ? references[i]->payload() : views[i].payload);
        insert.bindDouble(4, views[i].createdAt);
        if (!insert.stepDone())
            throw handoverFailure(incoming);
        insert.reset();
    }
}

// Raises the incoming counter to the installed one; the views copied may have
// set it already.
void keepViewCounter(sqlite::Connection& incoming, std::int64_t counter)
{
    const auto bound = [&](std::string_view sql) {
        auto statement = prepared(incoming, std::string(sql));
        statement.bindText(1, viewCounterName);
        statement.bindInt64(2, counter);
        return statement;
    };
    auto raise = bound("UPDATE main.sqlite_sequence SET seq = max(seq, ?2) WHERE name = ?1");
    if (!raise.stepDone())
        throw handoverFailure(incoming);
    if (sqlite3_changes(incoming.get()) > 0)
        return;
    if (!bound("INSERT INTO main.sqlite_sequence(name, seq) VALUES (?1, ?2)").stepDone())
        throw handoverFailure(incoming);
}

std::int64_t rowCount(const sqlite::Connection& incoming, std::string_view table)
{
    auto count = prepared(incoming, "SELECT count(*) FROM main." + std::string(table));
    if (count.step() != SQLITE_ROW)
        throw handoverFailure(incoming);
    return count.int64(0);
}

// The installed database with its write lock held, none when there is no file.
// A damaged header or page size fails as soon as the lock is taken (NOTADB),
// which is damage too: nothing of the file can be read.
std::unique_ptr<sqlite::Connection> lockedInstalled(const fs::path& file, bool& damaged)
{
    if (!mayExist(file))
        return nullptr;
    auto connection = openForWriting(file);
    if (sqlite3_exec(connection->get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        if (!DBError::isDamage(sqlite3_extended_errcode(connection->get())))
            throw handoverFailure(*connection);
        damaged = true;
        return connection;
    }
    const auto verdict = sqlite::verdict(*connection);
    if (verdict.kind == DatabaseVerdict::Kind::notChecked)
        throw handoverFailure(*connection);
    damaged = verdict.damaged();
    return connection;
}

// Replaces the user rows of the incoming database by those of the installed
// one, each where its structure is, and gathers those no structure shows.
class Replacement {
public:
    using Counts = UserRowsHandover::Counts;

    Replacement(const UserRowsHandover::Versions& versions, const UserRowsHandover::Matching& matching,
        UserRowsReport& report)
        : versions_(versions)
        , matching_(matching)
        , report_(report)
    {
    }

    // `installed` is none without an installed database.
    Counts run(sqlite::Connection* installed, bool& damaged, const std::vector<Row>& keptBefore)
    {
        InstalledUserRows rows;
        std::optional<StructureList> installedStructures;
        if (installed) {
            InstalledRows readable(*installed, damaged);
            rows = readUserRows(readable);
            installedStructures
                = damaged ? StructureList {} : readStructures(*installed, versions_.installedShapes);
        }
        auto incoming = openForWriting(versions_.incomingDatabase);
        morvena::run(*incoming, "BEGIN IMMEDIATE");
        try {
            const auto counts = replace(*incoming, rows, installedStructures, damaged, keptBefore);
            morvena::run(*incoming, "COMMIT");
            return counts;
        } catch (...) {
            incoming->tryExecute("ROLLBACK");
            throw;
        }
    }

    // The rows of the file of unplaced rows: those an earlier version kept and
    // that still find no structure, then this time's.
    std::vector<Row> takeUnplaced() { return std::move(unplaced_); }

private:
    // Only where both versions' structures are known, and ids are made from names.
    std::optional<StructurePairing> pairing(
        const std::optional<StructureList>& installed, bool damaged, const std::vector<Structure>& incoming)
    {
        if (!matching_.idsFromNames || !installed)
            return std::nullopt;
        if (damaged) {
            report_.pairingNotAttempted("il database installato è danneggiato");
            return std::nullopt;
        }
        if (!installed->structures) {
            report_.pairingNotAttempted(
                "le strutture del database installato non si leggono (" + installed->failure + ")");
            return std::nullopt;
        }
        // Welding follows the model's placement, which any edit may move.
        const bool shapesTell = !(matching_.weldTolerance > 0) && versions_.installedShapes.has_value();
        return StructurePairing(*installed->structures, incoming, shapesTell);
    }

    Counts replace(sqlite::Connection& incoming, const InstalledUserRows& rows,
        const std::optional<StructureList>& installed, bool damaged, const std::vector<Row>& keptBefore)
    {
        for (auto table : AnatomySchema::userTables) {
            morvena::run(incoming, "DELETE FROM main." + std::string(table));
            // A counter the incoming file brings (a view numbered at the end of
            // the range) would stop the user's next row for good.
            morvena::run(
                incoming, "DELETE FROM main.sqlite_sequence WHERE name = '" + std::string(table) + "'");
        }
        const auto incomingList = readStructures(incoming, versions_.incomingShapes);
        if (!incomingList.structures)
            throw handoverFailure(incoming);
        const auto& incomingStructures = *incomingList.structures;
        const auto paired = pairing(installed, damaged, incomingStructures);
        std::optional<std::span<const Structure>> installedStructures;
        if (installed && installed->structures)
            installedStructures = *installed->structures;
        const RowPlacement placement(
            installedStructures, incomingStructures, paired ? &*paired : nullptr, matching_.idsFromNames);

        Placing placing(incoming, placement, report_);
        placing.marks(Kind::note, rows.notes);
        placing.marks(Kind::bookmark, rows.bookmarks);
        std::vector<std::optional<SavedViewReferences>> references;
        placing.views(rows.views, references);
        unplaced_ = placing.returns(keptBefore, rows.views, references);
        std::ranges::move(placing.takeKept(), std::back_inserter(unplaced_));
        insertViews(incoming, rows.views, references);
        if (rows.viewCounter)
            keepViewCounter(incoming, *rows.viewCounter);
        // Rows of the installed database now in the new version: in its
        // database, but for those back from the file, or kept in the file.
        const auto& kept = report_.counts(Outcome::kept);
        const auto returned
            = report_.counts(Outcome::returned) + report_.counts(Outcome::returnedByPositionOnly);
        return {rowCount(incoming, notesTable) + kept.notes - returned.notes,
            rowCount(incoming, bookmarksTable) + kept.bookmarks - returned.bookmarks,
            rowCount(incoming, viewsTable)};
    }

    const UserRowsHandover::Versions& versions_;
    const UserRowsHandover::Matching& matching_;
    UserRowsReport& report_;
    std::vector<Row> unplaced_;
};

} // namespace

UserRowsHandover::UserRowsHandover(const Versions& versions, const Matching& matching)
{
    installed_ = lockedInstalled(versions.installedDatabase, damaged_);
    identity_ = std::make_unique<FileIdentity>(versions.installedDatabase);
    try {
        // Read before anything changes: a file that cannot be read stops the
        // handover, as its rows would be lost with the old folder.
        auto keptBefore = UnplacedRows::read(versions.installedUnplaced);
        // A version without a database replaces only a version without one, or
        // a damaged one, which is kept whole.
        if ((!installed_ || damaged_) && !mayExist(versions.incomingDatabase)) {
            if (!keptBefore.empty())
                UnplacedRows::write(versions.incomingUnplaced, keptBefore);
            return;
        }
        Replacement replacement(versions, matching, report_);
        handedOver_ = replacement.run(installed_.get(), damaged_, keptBefore);
        const auto unplaced = replacement.takeUnplaced();
        if (!unplaced.empty())
            UnplacedRows::write(versions.incomingUnplaced, unplaced);
    } catch (...) {
        // The installed file stays as it was found, damaged or not.
        if (damaged_)
            leaveAsFound(*installed_);
        throw;
    }
}

UserRowsHandover::~UserRowsHandover()
{
    if (!installed_)
        return;
    installed_->tryExecute("ROLLBACK");
    if (damaged_)
        leaveAsFound(*installed_);
    // Once replaced, the side files beside the path belong to the new database.
    else if (identity_->replaced())
        installed_->keepSideFilesOnClose();
}

void UserRowsHandover::clear(const fs::path& database)
{
    auto connection = openForWriting(database);
    // A table the file lacks holds no rows to remove.
    for (auto table : AnatomySchema::userTables)
        connection->tryExecute("DELETE FROM " + std::string(table));
    connection->execute("VACUUM");
}

} // namespace morvena
