#include "AnatomyCore/Support/NameDerivedID.h"

#include "AnatomyCore/Support/InvisibleCharacters.h"
#include "AnatomyCore/Support/UnicodeText.h"

#include <algorithm>

namespace morvena::NameDerivedID {

namespace {

constexpr std::string_view positionalPrefix = "structure_";

// "structure_" and a position, as ofPosition writes it or as a name of that
// form gives it.
bool isPositional(std::string_view id)
{
    if (!id.starts_with(positionalPrefix) || id.size() == positionalPrefix.size())
        return false;
    return std::ranges::all_of(
        id.substr(positionalPrefix.size()), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

std::string of(std::string_view name)
{
    std::string id = UnicodeText::lowercased(InvisibleCharacters::visiblePart(name));
    std::ranges::replace(id, ' ', '_');
    return id;
}

std::string ofPosition(std::size_t position)
{
    return std::string(positionalPrefix) + std::to_string(position);
}

std::string stem(std::string_view name)
{
    std::string id = of(name);
    return isPositional(id) ? std::string() : id;
}

} // namespace morvena::NameDerivedID
