/*
 * Checks a polygon mesh given as per-face corner counts, a flat list of corner indices into
 * points, optional per-corner normals and hole faces, then turns it into a triangle mesh.
 * toRawMesh first requires problem() to find nothing, then fans each face that is not a hole into
 * triangles. pointNormals keeps the given normals only when every corner of a point agrees;
 * otherwise toRawMesh computes normals from the triangles.
 */
#include "AnatomyImport/Readers/Internal/AlembicMeshData.h"

#include "AnatomyCore/Support/DecimalText.h"
#include "AnatomyImport/Geometry/MeshGeometry.h"

namespace morvena {

std::string AlembicMeshData::problem() const
{
    // Summed in 64 bits, so many large counts cannot wrap before the comparison below.
    std::uint64_t corners = 0;
    for (std::int32_t count : faceCounts) {
        if (count < 0)
            return "una faccia con un numero negativo di vertici";
        corners += static_cast<std::uint64_t>(count);
    }
    // Counts {3, 4} give 7 corners, so faceIndices must hold exactly 7 entries.
    if (corners != faceIndices.size())
        return "facce che contano " + countText(corners, "vertice", "vertici") + " su "
            + countText(faceIndices.size(), "indice", "indici");
    for (std::int32_t index : faceIndices) {
        if (index < 0 || static_cast<std::uint64_t>(index) >= points.size())
            return "un indice di faccia oltre i suoi punti (" + countText(points.size(), "punto", "punti")
                + ")";
    }
    return {};
}

std::optional<std::vector<Float3>> AlembicMeshData::pointNormals() const
{
    if (cornerNormals.size() != faceIndices.size())
        return std::nullopt;
    // A point no corner refers to keeps this up-pointing normal.
    std::vector<Float3> normals(points.size(), Float3 {0.f, 1.f, 0.f});
    std::vector<bool> given(points.size(), false);
    for (std::size_t corner = 0; corner < faceIndices.size(); ++corner) {
        // Relies on indices already checked by problem(), as toRawMesh does before calling this.
        const auto point = static_cast<std::size_t>(faceIndices[corner]);
        if (!given[point]) {
            normals[point] = cornerNormals[corner];
            given[point] = true;
        } else if (!(normals[point] == cornerNormals[corner])) {
            return std::nullopt; // a crease or a seam: one normal per point cannot say it
        }
    }
    return normals;
}

std::optional<RawMesh> AlembicMeshData::toRawMesh(std::string name) &&
{
    if (!problem().empty())
        return std::nullopt;
    std::vector<bool> hole(faceCounts.size(), false);
    // Negative or out-of-range hole entries are ignored.
    for (std::int32_t face : holes) {
        if (face >= 0 && static_cast<std::size_t>(face) < hole.size())
            hole[static_cast<std::size_t>(face)] = true;
    }
    RawMesh mesh {std::move(name), {}, {}, {}};
    mesh.indices.reserve(faceIndices.size() * 3);
    std::size_t start = 0;
    for (std::size_t face = 0; face < faceCounts.size(); ++face) {
        const auto count = static_cast<std::size_t>(faceCounts[face]);
        const auto corner = [&](std::size_t k) { return static_cast<std::uint32_t>(faceIndices[start + k]); };
        // A fan with reversed order: quad a,b,c,d gives (a,c,b) and (a,d,c); faces under three
        // corners add nothing.
        for (std::size_t k = 1; !hole[face] && k + 1 < count; ++k)
            mesh.indices.insert(mesh.indices.end(), {corner(0), corner(k + 1), corner(k)});
        start += count;
    }
    // Taken before points is moved away, since pointNormals sizes its result from points.
    auto normals = pointNormals();
    mesh.positions = std::move(points);
    MeshGeometry::dropInvalidTriangles(mesh.positions, mesh.indices);
    if (mesh.isEmpty())
        return std::nullopt;
    mesh.normals = normals ? std::move(*normals) : MeshGeometry::computeNormals(mesh.positions, mesh.indices);
    return mesh;
}

} // namespace morvena
