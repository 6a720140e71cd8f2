#pragma once

#include "AnatomyCore/Database/StructurePairing.h"
#include "AnatomyCore/Database/UnplacedRows.h"
#include "AnatomyCore/Support/FormerStructureIDs.h"

#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace morvena {

// Where a user row on a structure id of the installed version of a dataset
// goes in the incoming one. With a pairing (ids made from names), a row
// follows its structure's pair; without one, it stays on its id. Either way an
// id that no structure has goes first to the structure whose name gave it
// before ids left out invisible characters (FormerStructureIDs).
class RowPlacement {
public:
    using Structure = StructurePairing::Structure;

    enum class How { same, moved, pairedByPositionOnly };
    struct Target {
        std::string id;
        How how = How::same;
        // The row's id named the structure itself, not through a former id:
        // where two rows meet on one id, this one stays.
        bool own = true;
    };
    struct Place {
        std::optional<Target> target; // none: no structure of the incoming version shows the row
        std::string formerName; // empty where unknown
        // No structure of the installed version showed the row either.
        bool alreadyUnplaced = false;
    };

    // `installed` is none where its structures could not be read; both in
    // file order.
    RowPlacement(std::optional<std::span<const Structure>> installed, std::span<const Structure> incoming,
        const StructurePairing* pairing, bool idsFromNames);

    Place of(const std::string& id) const;
    // The structure a row kept out of the database comes back to: the one its
    // former id names again, and for ids made from names only where its name
    // is the row's too. None while there is none. A name the incoming version
    // repeats leaves only the id's place in the file to tell: paired by
    // position only.
    std::optional<Target> returnOf(const UnplacedRows::Row& row) const;

private:
    Place paired(const std::string& id) const;
    Place unpaired(const std::string& id) const;
    const FormerStructureIDs& formerIDs(bool ofInstalled) const;
    bool repeatedInIncoming(const std::string& name) const;

    std::optional<std::unordered_map<std::string, std::string>> installedNames_;
    std::unordered_map<std::string, std::string> incomingNames_;
    std::optional<std::span<const Structure>> installed_;
    std::span<const Structure> incoming_;
    const StructurePairing* pairing_;
    bool idsFromNames_;
    mutable std::optional<FormerStructureIDs> formerInstalled_;
    mutable std::optional<FormerStructureIDs> formerIncoming_;
    mutable std::optional<std::unordered_map<std::string, std::size_t>> incomingStemCounts_;
};

} // namespace morvena
