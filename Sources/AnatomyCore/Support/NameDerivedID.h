#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace morvena {

// Structure ids that the generic import makes from mesh names: the name
// lower-cased with blanks as "_" and without what shows nothing, or
// "structure_" and the mesh's position in the import for a mesh whose name
// leaves nothing. The import makes an id unique by appending "_" and the
// position, so only the order of a file's meshes tells two of one name apart.
namespace NameDerivedID {

// The id `name` gives before any suffix; empty when nothing of it is left.
std::string of(std::string_view name);

// The id of a mesh whose name leaves nothing, at `position` in the import.
std::string ofPosition(std::size_t position);

// The group of structures whose ids one name gives: of(name), or, for every
// structure the import named by its position ("structure 12", or a name of
// nothing visible), the one group "". Within a group only a structure's order
// and shape tell it from the others.
std::string stem(std::string_view name);

} // namespace NameDerivedID

} // namespace morvena
