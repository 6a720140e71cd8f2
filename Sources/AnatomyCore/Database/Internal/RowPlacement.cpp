/*
 * Decides which incoming structure receives a user row on a structure id. Name maps for both
 * versions are built in the constructor. The FormerStructureIDs tables and the stem counts are
 * built on first use into mutable caches, so the const methods can run in any order. of chooses
 * the paired path only when a pairing exists and the installed structures were read. returnOf
 * places rows that were kept outside the database.
 */
#include "AnatomyCore/Database/Internal/RowPlacement.h"

#include "AnatomyCore/Support/NameDerivedID.h"

namespace morvena {

namespace {

std::unordered_map<std::string, std::string> namesOf(std::span<const RowPlacement::Structure> structures)
{
    std::unordered_map<std::string, std::string> names;
    names.reserve(structures.size());
    // On a duplicate id, emplace keeps the first structure's name in file order.
    for (const auto& structure : structures)
        names.emplace(structure.id, structure.name);
    return names;
}

const std::string* find(const std::unordered_map<std::string, std::string>& names, const std::string& id)
{
    const auto found = names.find(id);
    return found != names.end() ? &found->second : nullptr;
}

} // namespace

RowPlacement::RowPlacement(std::optional<std::span<const Structure>> installed,
    std::span<const Structure> incoming, const StructurePairing* pairing, bool idsFromNames)
    : incomingNames_(namesOf(incoming))
    , installed_(installed)
    , incoming_(incoming)
    , pairing_(pairing)
    , idsFromNames_(idsFromNames)
{
    if (installed)
        installedNames_ = namesOf(*installed);
}

const FormerStructureIDs& RowPlacement::formerIDs(bool ofInstalled) const
{
    // formerIDs(true) dereferences installed_, so it is only reached where installedNames_ exists,
    // that is where the installed structures were read.
    auto& former = ofInstalled ? formerInstalled_ : formerIncoming_;
    if (!former) {
        former.emplace();
        for (const auto& structure : ofInstalled ? *installed_ : incoming_)
            former->add(structure.id, structure.name);
    }
    return *former;
}

RowPlacement::Place RowPlacement::of(const std::string& id) const
{
    return pairing_ && installedNames_ ? paired(id) : unpaired(id);
}

RowPlacement::Place RowPlacement::paired(const std::string& id) const
{
    std::optional<std::string> structure;
    // An id the installed version still has names its own structure. Any other id may be a former
    // id of one of its structures.
    if (find(*installedNames_, id))
        structure = id;
    else
        structure = formerIDs(true).structureOf(id);
    if (!structure)
        return {.alreadyUnplaced = true};
    // formerName is the installed structure's name, even when the row reached that structure
    // through a former id.
    Place place {.formerName = *find(*installedNames_, *structure)};
    if (const auto* pair = pairing_->of(*structure)) {
        // Position-only pairing outranks a change of id, so a pair found only by position is
        // reported as such even when its id differs.
        const How how = pair->byPositionOnly ? How::pairedByPositionOnly
            : pair->id != id                 ? How::moved
                                             : How::same;
        place.target = Target {pair->id, how, *structure == id};
    }
    return place;
}

RowPlacement::Place RowPlacement::unpaired(const std::string& id) const
{
    Place place;
    const std::string* installedName = installedNames_ ? find(*installedNames_, id) : nullptr;
    if (const auto* name = installedName ? installedName : find(incomingNames_, id))
        place.formerName = *name;
    // An id the incoming version still has keeps the row, and the row owns that id.
    if (find(incomingNames_, id)) {
        place.target = Target {id, How::same, true};
        return place;
    }
    // A row reached through a former id is not own, so a row whose id names the structure directly
    // wins when both meet on one id.
    if (auto structure = formerIDs(false).structureOf(id)) {
        place.formerName = *find(incomingNames_, *structure);
        place.target = Target {*structure, How::moved, false};
        return place;
    }
    // This stays false where the installed structures could not be read, since then nothing shows
    // the row was unplaced before.
    place.alreadyUnplaced = installedNames_ && !installedName && !formerIDs(true).structureOf(id);
    return place;
}

// More than one incoming structure of the name's group (NameDerivedID::stem):
// only the file's order gave each its id.
bool RowPlacement::repeatedInIncoming(const std::string& name) const
{
    if (!incomingStemCounts_) {
        incomingStemCounts_.emplace();
        // Names are grouped by stem: two incoming names with one stem give a count of 2 and make
        // each repeated.
        for (const auto& structure : incoming_)
            ++(*incomingStemCounts_)[NameDerivedID::stem(structure.name)];
    }
    const auto found = incomingStemCounts_->find(NameDerivedID::stem(name));
    return found != incomingStemCounts_->end() && found->second > 1;
}

std::optional<RowPlacement::Target> RowPlacement::returnOf(const UnplacedRows::Row& row) const
{
    const auto* name = find(incomingNames_, row.formerID);
    if (!name)
        return std::nullopt;
    // A row kept without a name came from an id no structure had: the id a
    // name gives unsuffixed is that name's.
    const bool sameStructure = !idsFromNames_ || *name == row.formerName
        || (row.formerName.empty() && NameDerivedID::of(*name) == row.formerID);
    if (!sameStructure)
        return std::nullopt;
    const How how = idsFromNames_ && repeatedInIncoming(*name) ? How::pairedByPositionOnly : How::same;
    return Target {row.formerID, how, true};
}

} // namespace morvena
