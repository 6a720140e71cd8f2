// Edits the structure references of arbitrary bytes taken as a saved view's
// payload, as a handover to a new version of a dataset does. Whatever is
// edited must stay JSON, with exactly the references left and added.
#include "AnatomyCore/Database/Internal/SavedViewReferences.h"
#include "FuzzSupport.h"

#include <nlohmann/json.hpp>

using namespace morvena;
using namespace morvena::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto references = SavedViewReferences::find(std::string(textOf(bytesOf(data, size))));
    if (!references)
        return 0;
    const std::size_t count = references->references().size();
    for (std::size_t i = 0; i < count; ++i) {
        if (i % 2 == 0)
            references->remove(i);
        else
            references->rename(i, "rinominata \"" + std::to_string(i) + "\"");
    }
    const bool added = references->append("selected", "aggiunta");
    const auto edited = SavedViewReferences::find(references->payload());
    require(edited.has_value());
    require(edited->references().size() == count / 2 + (added ? 1 : 0));
    return 0;
}
