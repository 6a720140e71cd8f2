#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace morvena {

// Which structure of a new import of a model is which structure of the
// version installed before, for ids made from names (NameDerivedID): an object
// added, removed or moved in the file shifts the ids of those after it that
// share its name, and a row must follow its structure, not its id.
//
// Within one stem (NameDerivedID::stem), structures pair shape by shape in
// file order (so a shape found once on each side pairs its two structures),
// then what is left in file order. A structure of a stem whose other side is
// empty (a name renamed or removed) has no pair.
class StructurePairing {
public:
    struct Shape {
        std::uint32_t vertices = 0;
        std::uint32_t triangles = 0;
        bool operator==(const Shape&) const = default;
    };
    struct Structure {
        std::string id;
        std::string name; // as the file named it
        std::optional<Shape> shape; // none where the pack could not tell
    };
    struct Pair {
        std::string id; // the structure's id in the new version
        // Only the order of the file made the pair: the stem's count changed,
        // or neither shape told the structures of the stem apart.
        bool byPositionOnly = false;
    };

    // Both lists in file order. `shapesTell` is off where shapes may differ
    // for the same object, as welding after placement makes them: pairs then
    // follow the file's order alone.
    StructurePairing(
        std::span<const Structure> installed, std::span<const Structure> incoming, bool shapesTell);

    // The pair of an installed structure, or none.
    const Pair* of(const std::string& installedID) const;

private:
    std::unordered_map<std::string, Pair> pairs_;
};

} // namespace morvena
