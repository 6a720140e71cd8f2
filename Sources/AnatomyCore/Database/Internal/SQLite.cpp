/*
 * Implements the statement and connection wrappers: binding and reading values, opening a file
 * normally or as an immutable URI, compiling and running SQL, and turning the connection's last
 * failure into a DBError. Failures are described by SQLite's extended code and the system error
 * number. A missing system error on an I/O failure becomes ENOSPC when the file's folder is nearly
 * full. The free helpers probe the schema, tell a missing table from other compile failures and
 * read one text value for a key.
 */
#include "AnatomyCore/Database/Internal/SQLite.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <limits>

namespace morvena::sqlite {

namespace {

// Below this much free space an I/O error is taken for a full disk: SQLite
// does not always keep the system's error number of a write that failed.
constexpr std::uint64_t nearlyFullBytes = 1 << 20;

bool nearlyFull(const std::filesystem::path& file)
{
    struct statvfs status { };
    // A bare file name is checked in the current folder.
    const auto folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    // Free space is the blocks available to unprivileged users times the fragment size: 200 blocks
    // of 4096 bytes is 819200, under 1 << 20 = 1048576, so nearly full. A failed statvfs counts as
    // not full.
    return ::statvfs(folder.c_str(), &status) == 0
        && std::uint64_t {status.f_bavail} * status.f_frsize < nearlyFullBytes;
}

// The URI of the file with SQLite's immutable parameter; every byte of the path
// but letters, digits, "/", "-", "." and "_" is escaped, so no name can end the
// path or add a parameter.
std::string immutableURI(const std::filesystem::path& file)
{
    constexpr std::string_view hexDigits = "0123456789ABCDEF";
    constexpr std::string_view plain = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/-._";
    std::error_code ignored;
    // If the absolute path cannot be made, the path as given is used.
    const auto absolute = std::filesystem::absolute(file, ignored);
    std::string uri = "file://";
    for (const char byte : (absolute.empty() ? file : absolute).string()) {
        if (plain.find(byte) != std::string_view::npos) {
            uri += byte;
            continue;
        }
        // The cast to unsigned makes a byte such as 0xC3 give indexes 12 and 3 rather than a
        // negative shift, so it becomes %C3.
        const auto code = static_cast<unsigned char>(byte);
        uri += '%';
        uri += hexDigits[code >> 4];
        uri += hexDigits[code & 0xF];
    }
    return uri + "?immutable=1";
}

} // namespace

Statement& Statement::operator=(Statement&& other) noexcept
{
    if (this != &other) {
        // Self-move is skipped so that the statement is not finalized and then kept.
        sqlite3_finalize(statement_);
        statement_ = std::exchange(other.statement_, nullptr);
    }
    return *this;
}

void Statement::bindText(int index, std::string_view text)
{
    // An empty view may carry a null pointer, which SQLite would bind as NULL.
    const char* bytes = text.data() ? text.data() : "";
    // The 64-bit call takes the size as given, with no narrowing to int.
    sqlite3_bind_text64(statement_, index, bytes, text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void Statement::bindOptionalText(int index, const std::optional<std::string>& text)
{
    if (text)
        bindText(index, std::string_view(*text));
    else
        bindNull(index);
}

void Statement::bindInt64(int index, std::int64_t value)
{
    sqlite3_bind_int64(statement_, index, value);
}
void Statement::bindDouble(int index, double value)
{
    sqlite3_bind_double(statement_, index, value);
}
void Statement::bindNull(int index)
{
    sqlite3_bind_null(statement_, index);
}
void Statement::bindColumn(int index, const Statement& row, int column)
{
    // `row` must be on a row when this runs.
    sqlite3_bind_value(statement_, index, sqlite3_column_value(row.statement_, column));
}

std::optional<std::string> Statement::text(int column) const
{
    const auto* bytes = sqlite3_column_text(statement_, column);
    // The length is read after the text so that it counts the bytes of the UTF-8 text just
    // returned.
    const int length = sqlite3_column_bytes(statement_, column);
    if (!bytes || length <= 0)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
}

std::optional<std::int64_t> Statement::optionalInt64(int column) const
{
    // The NULL check is needed because int64 reads NULL as 0.
    if (isNull(column))
        return std::nullopt;
    return int64(column);
}

Connection::Connection(const std::filesystem::path& file, int flags, bool immutable)
    : file_(file)
{
    // An immutable open ignores `flags`.
    const int result = immutable
        ? sqlite3_open_v2(immutableURI(file).c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr)
        : sqlite3_open_v2(file.c_str(), &db_, flags, nullptr);
    if (result != SQLITE_OK) {
        // The destructor does not run for a constructor that throws.
        DBError error = db_ ? failure(DBError::Kind::open)
                            : DBError::fromSQLite(DBError::Kind::open, result, 0, sqlite3_errstr(result));
        sqlite3_close_v2(std::exchange(db_, nullptr));
        throw error;
    }
}

void Connection::execute(const std::string& sql)
{
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        throw failure(DBError::Kind::sql, sql);
}

bool Connection::tryExecute(const std::string& sql) noexcept
{
    return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

Statement Connection::prepare(std::string_view sql) const
{
    Statement statement = tryPrepare(sql);
    if (!statement)
        throw failure(DBError::Kind::sql, sql);
    return statement;
}

Statement Connection::tryPrepare(std::string_view sql) const noexcept
{
    // sqlite3_prepare_v2 takes the length as an int, so longer text is refused.
    if (sql.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return {};
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return {};
    }
    return Statement(raw); // null for a text without a statement
}

int Connection::systemError() const
{
    const int error = sqlite3_system_errno(db_);
    // The low byte of the extended code is the primary code, so every I/O subtype, such as a
    // failed write, is matched.
    if ((sqlite3_extended_errcode(db_) & 0xFF) == SQLITE_IOERR && error == 0 && nearlyFull(file_))
        return ENOSPC;
    return error;
}

DBError Connection::failure(DBError::Kind kind, std::string_view sql) const
{
    return DBError::fromSQLite(kind, sqlite3_extended_errcode(db_), systemError(), errorMessage(), sql);
}

std::string Connection::failureReason() const
{
    return DBError::reason(sqlite3_extended_errcode(db_), systemError());
}

int schemaRead(const Connection& connection)
{
    // Counting sqlite_master makes SQLite read the header and the schema. A failure to compile or
    // to step leaves its extended code on the connection.
    auto probe = connection.tryPrepare("SELECT count(*) FROM sqlite_master");
    if (probe && probe.step() == SQLITE_ROW)
        return SQLITE_OK;
    return sqlite3_extended_errcode(connection.get());
}

bool lacksTable(const Connection& connection)
{
    // Missing tables are told apart from other failures only by the text of SQLite's message.
    return connection.errorMessage().starts_with("no such table");
}

std::optional<std::string> textForKey(
    const Connection& connection, std::string_view sql, std::string_view key)
{
    auto values = readRows(
        connection, sql, [&](Statement& statement) { statement.bindText(1, key); },
        [](const Statement& row) { return row.text(0); });
    // Every row is read, but only the first one's value is returned.
    return values.empty() ? std::nullopt : std::move(values.front());
}

} // namespace morvena::sqlite
