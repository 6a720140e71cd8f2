/*
 * Pairs an installed version's structures with an incoming version's, grouping both by
 * NameDerivedID::stem. For each stem present on both sides, StemPairing sets shared paired flags
 * in up to two passes: equal shapes first, only when shapesTell is on, then what is left in file
 * order. The result is pairs_, keyed by installed id, which only `of` reads afterwards.
 */
#include "AnatomyCore/Database/StructurePairing.h"

#include "AnatomyCore/Support/NameDerivedID.h"

#include <deque>
#include <vector>

namespace morvena {

namespace {

using Structure = StructurePairing::Structure;
using Shape = StructurePairing::Shape;

std::uint64_t key(const Shape& shape)
{
    // Vertex count in the high 32 bits and triangle count in the low ones, so every Shape gets its
    // own key. For example, 8 vertices and 12 triangles give (8 << 32) | 12.
    return std::uint64_t {shape.vertices} << 32 | shape.triangles;
}

// The structures of one stem on one side, in file order.
struct Side {
    std::vector<const Structure*> members;
    // Parallel to members; it is set once a structure pairs, so a later pass skips it.
    std::vector<bool> paired;

    void add(const Structure& structure)
    {
        members.push_back(&structure);
        paired.push_back(false);
    }
};

struct Stem {
    Side installed;
    Side incoming;
};

class StemPairing {
public:
    // Every pair of a stem whose counts differ is marked position-only.
    StemPairing(Stem& stem, std::unordered_map<std::string, StructurePairing::Pair>& pairs)
        : old_(stem.installed)
        , new_(stem.incoming)
        , pairs_(pairs)
        , countChanged_(old_.members.size() != new_.members.size())
        , onePerSide_(old_.members.size() == 1 && new_.members.size() == 1)
    {
    }

    // Pairs shape by shape, the first of each side with the first: a shape
    // each side has once pairs its two structures wherever the file moved them.
    void sameShapesInOrder()
    {
        // Unpaired incoming indices wait per shape in file order. With installed shapes A,B,A and
        // incoming B,A,A, the passes pair 0 with 1, 1 with 0, and 2 with 2.
        std::unordered_map<std::uint64_t, std::deque<std::size_t>> waiting;
        for (std::size_t j = 0; j < new_.members.size(); ++j)
            if (!new_.paired[j] && new_.members[j]->shape)
                waiting[key(*new_.members[j]->shape)].push_back(j);
        for (std::size_t i = 0; i < old_.members.size(); ++i) {
            // Structures without a shape are left for restInOrder.
            if (old_.paired[i] || !old_.members[i]->shape)
                continue;
            auto found = waiting.find(key(*old_.members[i]->shape));
            if (found == waiting.end() || found->second.empty())
                continue;
            pair(i, found->second.front(), false);
            found->second.pop_front();
        }
    }

    // Pairs the rest in file order. One structure of the name on each side is
    // the same structure whatever its shape.
    void restInOrder()
    {
        // j only moves forward, so both sides are walked together in file order. Whatever the
        // longer side has left over stays unpaired.
        std::size_t j = 0;
        for (std::size_t i = 0; i < old_.members.size(); ++i) {
            if (old_.paired[i])
                continue;
            while (j < new_.members.size() && new_.paired[j])
                ++j;
            if (j == new_.members.size())
                return;
            // Only a stem with exactly one structure per side pairs without being marked
            // position-only.
            pair(i, j, !onePerSide_);
        }
    }

private:
    void pair(std::size_t i, std::size_t j, bool byPosition)
    {
        old_.paired[i] = new_.paired[j] = true;
        pairs_[old_.members[i]->id] = {new_.members[j]->id, countChanged_ || byPosition};
    }

    Side& old_;
    Side& new_;
    std::unordered_map<std::string, StructurePairing::Pair>& pairs_;
    bool countChanged_;
    bool onePerSide_;
};

} // namespace

StructurePairing::StructurePairing(
    std::span<const Structure> installed, std::span<const Structure> incoming, bool shapesTell)
{
    std::unordered_map<std::string, Stem> stems;
    for (const auto& structure : installed)
        stems[NameDerivedID::stem(structure.name)].installed.add(structure);
    for (const auto& structure : incoming)
        stems[NameDerivedID::stem(structure.name)].incoming.add(structure);
    for (auto& [name, stem] : stems) {
        // A stem missing on one side (a renamed or removed name) pairs nothing, so `of` returns
        // null for its structures.
        if (stem.installed.members.empty() || stem.incoming.members.empty())
            continue;
        StemPairing pairing(stem, pairs_);
        if (shapesTell)
            pairing.sameShapesInOrder();
        pairing.restInOrder();
    }
}

const StructurePairing::Pair* StructurePairing::of(const std::string& installedID) const
{
    const auto found = pairs_.find(installedID);
    // The pointer stays valid for the object's lifetime, since pairs_ changes only in the
    // constructor.
    return found != pairs_.end() ? &found->second : nullptr;
}

} // namespace morvena
