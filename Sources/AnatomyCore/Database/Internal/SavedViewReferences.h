#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvena {

// The structures a saved view's payload names in its lists of hidden, isolated
// and selected structures, found on the payload's own bytes. Each reference can
// be given another id or removed, with its comma, and an id can be added to a
// list: everything else stays byte for byte as the viewer wrote it.
class SavedViewReferences {
public:
    static constexpr std::array<std::string_view, 3> lists
        = {"hiddenStructures", "isolatedStructures", "selected"};

    struct Reference {
        std::string_view list;
        std::string id; // decoded: "\u0061" reads "a"
    };

    // None where the payload is no JSON object, or nests deeper than our own
    // documents may (JSONNesting::documentLimit).
    static std::optional<SavedViewReferences> find(std::string payload);

    const std::vector<Reference>& references() const { return references_; }
    void rename(std::size_t reference, const std::string& id);
    void remove(std::size_t reference);
    // Whether `list` names `id`, and isn't removing it.
    bool names(std::string_view list, std::string_view id) const;
    // Adds `id` at the end of `list`; false where the payload has no such list.
    bool append(std::string_view list, const std::string& id);

    // The payload with every change.
    std::string payload() const;

private:
    struct Element {
        std::size_t begin = 0;
        std::size_t end = 0;
        std::optional<std::size_t> reference; // a text element
    };
    struct List {
        std::string_view name;
        std::vector<Element> elements;
        std::size_t close = 0; // its "]"
        std::vector<std::string> appended;
    };
    struct Change {
        bool removed = false;
        std::optional<std::string> id;
    };

    explicit SavedViewReferences(std::string payload);
    // The scan of a payload that is valid JSON.
    void skipSpace();
    std::size_t stringEnd(std::size_t from) const;
    void skipValue();
    std::string decoded(std::size_t begin, std::size_t end) const;
    void scanObject();
    void scanList(std::string_view name);
    bool isRemoved(const Element& element) const;

    std::string payload_;
    std::size_t at_ = 0;
    std::vector<List> lists_;
    std::vector<Reference> references_;
    std::vector<Change> changes_;
};

} // namespace morvena
