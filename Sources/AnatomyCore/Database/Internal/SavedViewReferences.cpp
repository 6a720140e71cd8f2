/*
 * Finds the saved-view lists named in `lists` by scanning the payload's own bytes, after
 * nlohmann::json has accepted the whole payload. The scan records, for each list, where each
 * element starts and ends and where its "]" is, and turns each string element into a reference.
 * rename, remove and append only record changes, indexed like references(). payload() turns all of
 * them into byte splices over an untouched copy. So call find first, then the changes, then
 * payload.
 */
#include "AnatomyCore/Database/Internal/SavedViewReferences.h"

#include "AnatomyCore/Support/JSONNesting.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <tuple>

namespace morvena {

namespace {

using json = nlohmann::json;

bool isSpace(char c)
{
    // These are the only four characters JSON allows between tokens.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string encoded(const std::string& id)
{
    // Writes the id as a quoted JSON string literal. Invalid UTF-8 is replaced instead of
    // throwing, so any id can be written.
    return json(id).dump(-1, ' ', false, json::error_handler_t::replace);
}

// One change to the payload's bytes: [begin, end) becomes `text`.
struct Splice {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string text;
};

} // namespace

SavedViewReferences::SavedViewReferences(std::string payload)
    : payload_(std::move(payload))
{
}

std::optional<SavedViewReferences> SavedViewReferences::find(std::string payload)
{
    // Checked whole first, so that the scan below reads valid JSON only.
    if (JSONNesting::exceeds(payload, JSONNesting::documentLimit) || !json::accept(payload))
        return std::nullopt;
    SavedViewReferences found(std::move(payload));
    found.skipSpace();
    // A valid document has at least one non-space character, so at_ is in range here. A top-level
    // array, string or number is refused.
    if (found.payload_[found.at_] != '{')
        return std::nullopt;
    // Only the top-level object's keys are scanned: a list nested deeper is skipped as a plain
    // value.
    found.scanObject();
    return found;
}

void SavedViewReferences::skipSpace()
{
    while (at_ < payload_.size() && isSpace(payload_[at_]))
        ++at_;
}

// From the opening quote to just past the closing one.
std::size_t SavedViewReferences::stringEnd(std::size_t from) const
{
    // A backslash skips the character after it, so an escaped quote does not end the string. For
    // the bytes "a\"b" read from 0, the escape at 2 skips 3, and the quote at 5 returns 6.
    for (std::size_t at = from + 1;; ++at) {
        if (payload_[at] == '\\')
            ++at;
        else if (payload_[at] == '"')
            return at + 1;
    }
}

void SavedViewReferences::skipValue()
{
    // Strings end at their closing quote, containers by counting depth, and scalars (numbers,
    // true, false, null) at the next delimiter.
    const char first = payload_[at_];
    if (first == '"') {
        at_ = stringEnd(at_);
        return;
    }
    if (first == '{' || first == '[') {
        int depth = 0;
        do {
            const char c = payload_[at_];
            // Strings inside a container are jumped whole, so brackets in them do not count. For
            // [1,"]"] depth becomes 1, the string is skipped, and the last "]" brings it to 0 and
            // ends the loop just past it.
            if (c == '"') {
                at_ = stringEnd(at_);
                continue;
            }
            depth += c == '{' || c == '[' ? 1 : c == '}' || c == ']' ? -1 : 0;
            ++at_;
        } while (depth > 0);
        return;
    }
    // In valid JSON a scalar is followed by whitespace, a comma, a closing bracket or the end of
    // the payload.
    while (at_ < payload_.size() && !isSpace(payload_[at_]) && payload_[at_] != ',' && payload_[at_] != ']'
        && payload_[at_] != '}')
        ++at_;
}

std::string SavedViewReferences::decoded(std::size_t begin, std::size_t end) const
{
    // Parsing the quoted span undoes its escapes, so the id holds the characters the viewer meant.
    return json::parse(payload_.begin() + static_cast<std::ptrdiff_t>(begin),
        payload_.begin() + static_cast<std::ptrdiff_t>(end))
        .get<std::string>();
}

void SavedViewReferences::scanObject()
{
    ++at_; // "{"
    skipSpace();
    // Stops at the object's "}", at once for an empty object.
    while (payload_[at_] == '"') {
        const std::size_t keyBegin = at_;
        at_ = stringEnd(at_);
        // The key is decoded so that an escaped spelling still matches a list name.
        const std::string key = decoded(keyBegin, at_);
        skipSpace();
        ++at_; // ":"
        skipSpace();
        const auto list = std::ranges::find(lists, key);
        // A listed key whose value is not an array is skipped like any other key. A key given
        // twice is scanned twice and yields two List entries.
        if (list != lists.end() && payload_[at_] == '[')
            scanList(*list);
        else
            skipValue();
        skipSpace();
        if (payload_[at_] != ',')
            return; // "}"
        ++at_;
        skipSpace();
    }
}

void SavedViewReferences::scanList(std::string_view name)
{
    List list {.name = name};
    ++at_; // "["
    skipSpace();
    while (payload_[at_] != ']') {
        Element element {.begin = at_};
        // Only strings become references. Other elements are still recorded so that removal spans
        // stay right, but they are never changed.
        const bool text = payload_[at_] == '"';
        skipValue();
        element.end = at_;
        if (text) {
            // The reference's index is its position in both references_ and changes_, which the
            // emplace_back below keeps the same length.
            element.reference = references_.size();
            references_.push_back({name, decoded(element.begin, element.end)});
            changes_.emplace_back();
        }
        list.elements.push_back(element);
        skipSpace();
        // In valid JSON an element is followed by "," or "]".
        if (payload_[at_] == ',') {
            ++at_;
            skipSpace();
        }
    }
    // close is where appended ids are inserted, just before the "]".
    list.close = at_++;
    lists_.push_back(std::move(list));
}

void SavedViewReferences::rename(std::size_t reference, const std::string& id)
{
    // at() throws std::out_of_range for an index that references() never gave.
    changes_.at(reference).id = id;
}

void SavedViewReferences::remove(std::size_t reference)
{
    changes_.at(reference).removed = true;
}

bool SavedViewReferences::names(std::string_view list, std::string_view id) const
{
    for (std::size_t i = 0; i < references_.size(); ++i) {
        const auto& change = changes_[i];
        // A renamed reference matches by its new id; a removed one never matches.
        if (references_[i].list == list && !change.removed && change.id.value_or(references_[i].id) == id)
            return true;
    }
    // Ids already appended count too, so checking before each append avoids adding one twice.
    return std::ranges::any_of(lists_, [&](const List& candidate) {
        return candidate.name == list
            && std::ranges::find(candidate.appended, id) != candidate.appended.end();
    });
}

bool SavedViewReferences::append(std::string_view list, const std::string& id)
{
    // Of a name given twice, a reader keeps the last.
    const auto found = std::ranges::find(lists_.rbegin(), lists_.rend(), list, &List::name);
    if (found == lists_.rend())
        return false;
    found->appended.push_back(id);
    return true;
}

bool SavedViewReferences::isRemoved(const Element& element) const
{
    // Non-text elements have no reference, so they are never removed.
    return element.reference && changes_[*element.reference].removed;
}

std::string SavedViewReferences::payload() const
{
    std::vector<Splice> splices;
    for (const auto& list : lists_) {
        const auto& elements = list.elements;
        // kept tells the appended ids whether a comma must come before the first of them.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < elements.size(); ++i) {
            if (!isRemoved(elements[i])) {
                ++kept;
                // Only renamed references get a splice; the others keep their bytes as written.
                if (const auto& id
                    = elements[i].reference ? changes_[*elements[i].reference].id : std::nullopt)
                    splices.push_back({elements[i].begin, elements[i].end, encoded(*id)});
                continue;
            }
            // A run of removed elements goes with the separators up to the next
            // kept element, or, at the end, from the last kept one on.
            std::size_t last = i;
            while (last + 1 < elements.size() && isRemoved(elements[last + 1]))
                ++last;
            // In [a,b,c], removing b cuts from b's start to c's start, which is "b,". Removing c
            // cuts from a's end to c's end, which is ",b,c" only if b is removed too, otherwise
            // ",c". Removing all three cuts from a's start to c's end.
            if (last + 1 < elements.size())
                splices.push_back({elements[i].begin, elements[last + 1].begin, {}});
            else
                splices.push_back({i > 0 ? elements[i - 1].end : elements[i].begin, elements[last].end, {}});
            i = last;
        }
        std::string added;
        for (const auto& id : list.appended) {
            // A comma goes before an id whenever something precedes it, whether a kept element or
            // an id appended earlier. Appending x and y to an empty list gives ["x","y"].
            added += kept > 0 || !added.empty() ? "," : "";
            added += encoded(id);
        }
        if (!added.empty())
            splices.push_back({list.close, list.close, std::move(added)});
    }
    // Sorting by start lets one left-to-right pass copy payload_. A list's removal and rename
    // spans only meet end to start, and its insertion at "]" comes after them.
    std::ranges::sort(splices, {}, [](const Splice& splice) { return std::tie(splice.begin, splice.end); });
    std::string result;
    std::size_t copied = 0;
    for (const auto& splice : splices) {
        // Copies the bytes between the end of the previous splice and the start of this one.
        result.append(payload_, copied, splice.begin - copied);
        result += splice.text;
        copied = splice.end;
    }
    // Copies the bytes after the last splice, or the whole payload when there are no changes.
    result.append(payload_, copied);
    return result;
}

} // namespace morvena
