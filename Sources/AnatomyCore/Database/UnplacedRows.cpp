/*
 * Reads and writes the file of unplaced rows as a JSON object {"rows": [...]}, one object per Row
 * with fields that depend on its kind. read treats a missing file as no rows. It turns every
 * decoding or parsing failure into a FileError with invalid_argument, carrying readAction and the
 * file. write serializes every row and hands the whole text to AtomicFile.
 */
#include "AnatomyCore/Database/UnplacedRows.h"

#include "AnatomyCore/Model/DecodingError.h"
#include "AnatomyCore/Support/AtomicFile.h"
#include "AnatomyCore/Support/FileError.h"
#include "AnatomyCore/Support/JSONNesting.h"
#include "AnatomyCore/Support/SmallFile.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <system_error>

namespace morvena {

namespace {

using json = nlohmann::json;
using Row = UnplacedRows::Row;

constexpr std::string_view readAction = "Impossibile leggere le righe non collocate di";

// This one table serves both directions, so a kind absent from it is written with an empty name
// that kindNamed then refuses.
constexpr std::array<std::pair<Row::Kind, std::string_view>, 3> kindNames = {{
    {Row::Kind::note, "note"},
    {Row::Kind::bookmark, "bookmark"},
    {Row::Kind::viewReference, "viewReference"},
}};

std::string_view nameOf(Row::Kind kind)
{
    for (const auto& [candidate, name] : kindNames)
        if (candidate == kind)
            return name;
    return {};
}

Row::Kind kindNamed(const std::string& name)
{
    for (const auto& [kind, candidate] : kindNames)
        if (candidate == name)
            return kind;
    // read catches this DecodingError and turns it into a FileError.
    throw DecodingError("tipo di riga sconosciuto: " + name);
}

json encode(const Row& row)
{
    // Every kind gets these four fields. text is written only for notes and view only for view
    // references, so decode leaves those members empty for the other kinds.
    json object = {{"kind", nameOf(row.kind)}, {"formerID", row.formerID}, {"formerName", row.formerName},
        {"time", row.time}};
    if (row.kind == Row::Kind::note)
        object["text"] = row.text;
    if (row.kind == Row::Kind::viewReference)
        object["view"] = {{"id", row.viewID}, {"name", row.viewName}, {"list", row.list}};
    return object;
}

double decodeTime(const json& object)
{
    const auto& value = requiredField(object, "time");
    // Integer and floating values are both accepted and read as double; non-finite values are
    // refused.
    if (!value.is_number() || !std::isfinite(value.get<double>()))
        throw DecodingError("time non è un numero");
    return value.get<double>();
}

Row decode(const json& object)
{
    Row row;
    row.kind = kindNamed(decodeRequiredString(object, "kind"));
    row.formerID = decodeRequiredString(object, "formerID");
    row.formerName = decodeRequiredString(object, "formerName");
    row.time = decodeTime(object);
    if (row.kind == Row::Kind::note)
        row.text = decodeRequiredString(object, "text");
    if (row.kind == Row::Kind::viewReference) {
        const auto& view = requiredField(object, "view");
        row.viewID = decodeInteger(requiredField(view, "id"), "view.id");
        row.viewName = decodeRequiredString(view, "name");
        row.list = decodeRequiredString(view, "list");
    }
    return row;
}

std::vector<Row> decodeAll(const std::string& text)
{
    // Nesting is checked before parsing, so a document nested past documentLimit is refused
    // without being parsed.
    if (JSONNesting::exceeds(text, JSONNesting::documentLimit))
        throw DecodingError("annidato troppo in profondità");
    // Malformed JSON throws json::exception, which read reports as an invalid JSON document.
    const auto document = json::parse(text);
    const auto& rows = requiredField(document, "rows");
    if (!rows.is_array())
        throw DecodingError("rows non è un elenco");
    std::vector<Row> decoded;
    decoded.reserve(rows.size());
    // One bad row fails the whole file: no partial list is returned.
    for (const auto& row : rows)
        decoded.push_back(decode(row));
    return decoded;
}

} // namespace

std::vector<Row> UnplacedRows::read(const std::filesystem::path& file)
{
    std::string text;
    try {
        // maxFileBytes is passed to SmallFile::load as its limit.
        text = SmallFile::load(file, maxFileBytes);
    } catch (const FileError& error) {
        // Only a missing file reads as empty; any other failure to read goes to the caller
        // unchanged.
        if (error.code() == std::errc::no_such_file_or_directory)
            return {};
        throw;
    }
    try {
        return decodeAll(text);
    } catch (const DecodingError& error) {
        // The decoding reason is kept inside the message, in parentheses.
        throw FileError(readAction, file, std::errc::invalid_argument,
            "il file non è un elenco di righe valido (" + std::string(error.what()) + ")");
    } catch (const json::exception&) {
        throw FileError(
            readAction, file, std::errc::invalid_argument, "il file non è un documento JSON valido");
    }
}

void UnplacedRows::write(const std::filesystem::path& file, std::span<const Row> rows)
{
    json list = json::array();
    for (const auto& row : rows)
        list.push_back(encode(row));
    const json document = {{"rows", std::move(list)}};
    // Indented output with a final newline keeps the file readable by a person. The replace
    // handler keeps invalid UTF-8 in a row from throwing. No rows writes {"rows": []}.
    AtomicFile::write(file, document.dump(2, ' ', false, json::error_handler_t::replace) + "\n");
}

} // namespace morvena
