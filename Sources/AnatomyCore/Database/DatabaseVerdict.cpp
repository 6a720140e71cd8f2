#include "AnatomyCore/Database/DatabaseVerdict.h"

#include "AnatomyCore/Database/DBError.h"
#include "AnatomyCore/Database/Internal/AnatomySchema.h"
#include "AnatomyCore/Database/Internal/SQLite.h"
#include "AnatomyCore/Database/Internal/SQLiteVerdict.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace morvena {

std::string DatabaseVerdict::line() const
{
    switch (kind) {
    case Kind::clean:
        break;
    case Kind::unreadable:
        return "il database non si apre: " + std::string(DBError::damagedReason);
    case Kind::interruptedWrite:
        return "il database non si apre: accanto c'è il giornale di una scrittura interrotta (" + journal
            + "), che in sola lettura non si può annullare, quindi non si può dire se è integro; aprire il "
              "dataset in Morvena annulla quella scrittura";
    case Kind::userRowsDamaged:
        return "annotazioni, segnalibri o viste salvate del database sono danneggiati: un nuovo import o "
               "download del dataset trasferisce ciò che si può leggere e conserva il resto in un file a "
               "parte";
    case Kind::otherPagesDamaged:
        return "il database è danneggiato: il controllo di integrità di SQLite vi trova pagine o indici "
               "rovinati";
    case Kind::notChecked:
        return "il controllo di integrità del database non si è potuto eseguire: " + failure;
    }
    return {};
}

namespace sqlite {

namespace {

// What one of SQLite's checks answers.
enum class Finding { whole, damage, missingTable, notRun };

// A check is whole only where it answers exactly one row, "ok". A step that
// fails with damage is damage before or after a row: a zeroed page gives one
// finding, then fails.
Finding check(const Connection& connection, const std::string& pragma)
{
    auto statement = connection.tryPrepare(pragma);
    int result = statement ? SQLITE_ROW : SQLITE_ERROR;
    int rows = 0;
    bool ok = false;
    while (statement && (result = statement.step()) == SQLITE_ROW)
        ok = ++rows == 1 && statement.text(0) == "ok";
    if (result == SQLITE_DONE)
        return ok && rows == 1 ? Finding::whole : Finding::damage;
    if (lacksTable(connection))
        return Finding::missingTable;
    return DBError::isDamage(sqlite3_extended_errcode(connection.get())) ? Finding::damage : Finding::notRun;
}

DatabaseVerdict notChecked(const Connection& connection)
{
    return {.kind = DatabaseVerdict::Kind::notChecked, .failure = connection.failureReason()};
}

std::string journalName(const Connection& connection)
{
    const char* file = sqlite3_db_filename(connection.get(), "main");
    return std::filesystem::path(file ? file : "").filename().string() + "-journal";
}

} // namespace

DatabaseVerdict verdict(const Connection& connection)
{
    using Kind = DatabaseVerdict::Kind;
    const int schema = schemaRead(connection);
    if (DBError::isDamage(schema))
        return {.kind = Kind::unreadable};
    if (schema == SQLITE_READONLY_ROLLBACK)
        return {.kind = Kind::interruptedWrite, .journal = journalName(connection)};
    if (schema != SQLITE_OK)
        return notChecked(connection);
    // The first finding is enough: any damage refuses the file.
    const Finding everyPage = check(connection, "PRAGMA quick_check(1)");
    if (everyPage == Finding::notRun)
        return notChecked(connection);
    // integrity_check of one table reads that table's pages and compares its
    // indexes with its rows, which quick_check does not; it ignores every
    // other table.
    std::vector<std::string_view> userTables(
        AnatomySchema::userTables.begin(), AnatomySchema::userTables.end());
    userTables.push_back("sqlite_sequence");
    bool userRowsWhole = true;
    for (auto table : userTables) {
        const Finding found = check(connection, "PRAGMA integrity_check(" + std::string(table) + ")");
        if (found == Finding::notRun)
            return notChecked(connection);
        userRowsWhole = userRowsWhole && found != Finding::damage;
    }
    if (!userRowsWhole)
        return {.kind = Kind::userRowsDamaged};
    return {.kind = everyPage == Finding::whole ? Kind::clean : Kind::otherPagesDamaged};
}

} // namespace sqlite

} // namespace morvena
