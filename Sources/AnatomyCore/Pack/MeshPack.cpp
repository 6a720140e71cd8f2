/*
 * Opens a geometry pack through PackFile, copies the header's counts, offsets and bounds, and
 * throws MeshPackError::truncated when the level count or any structure record or vertex points
 * outside what the pack declares, so later reads can index the sections without further checks.
 * The section spans are rebuilt over the mapping from the stored offsets on each call. Names and
 * concept ids come from the string section and are empty for structure indices out of range. The
 * concept-id lookup is built on first request unless one was set before.
 */
#include "AnatomyCore/Pack/MeshPack.h"

#include "AnatomyCore/Pack/MeshPackError.h"
#include "AnatomyCore/Pack/PackHeader.h"
#include "AnatomyCore/Support/UnicodeText.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <utility>

namespace morvena {

namespace {

// Compares count with total - start so that start + count cannot overflow; start 10, count 5,
// total 12 fails because 5 > 2.
bool runWithin(std::uint64_t start, std::uint64_t count, std::uint64_t total)
{
    return start <= total && count <= total - start;
}

// Whether every value lies in [first, end), where end - first < 2^32 - first
// (the structure's vertex range has been checked against the 32-bit vertex
// count). Values below `first` then wrap around to offsets past the range, so
// one maximum answers both bounds; eight independent lanes keep the scan over
// millions of indices vectorised.
bool allWithin(std::span<const std::uint32_t> values, std::uint32_t first, std::uint64_t end)
{
    constexpr std::size_t lanes = 8;
    std::array<std::uint32_t, lanes> highest {};
    std::size_t i = 0;
    for (; i + lanes <= values.size(); i += lanes) {
        for (std::size_t lane = 0; lane < lanes; ++lane)
            highest[lane] = std::max(highest[lane], values[i + lane] - first);
    }
    // The tail of fewer than eight values folds into lane 0.
    for (; i < values.size(); ++i)
        highest[0] = std::max(highest[0], values[i] - first);
    // With first 100 and end 110, value 99 wraps to 2^32 - 1 and the sum reaches past 110, so
    // false; value 105 gives 5 + 100 < 110, so true. An empty span leaves every lane at zero and
    // yields first < end.
    return std::uint64_t(std::ranges::max(highest)) + first < end;
}

// Every level run lies in the index section, holds whole triangles, belongs to
// a level the pack declares and indexes only its own structure's vertices.
void requireValidRuns(
    const PackStructure& record, std::span<const std::uint32_t> indices, std::size_t lodCount)
{
    // Summed in 64 bits so vertexStart + vertexCount cannot wrap.
    const std::uint64_t endVertex = std::uint64_t(record.vertexStart) + record.vertexCount;
    for (int lod = 0; lod < PackFormat::maxLODs; ++lod) {
        std::uint32_t start = record.lodIndexStart(lod);
        std::uint32_t count = record.lodIndexCount(lod);
        // Checked for every slot up to maxLODs, before the empty-run skip, so even an empty run's
        // start must lie inside the index section.
        if (!runWithin(start, count, indices.size()))
            throw MeshPackError::truncated();
        if (count == 0)
            continue;
        // A non-empty run at a level at or past lodCount is refused, so undeclared levels always
        // hold zero indices.
        if (count % 3 != 0 || static_cast<std::size_t>(lod) >= lodCount)
            throw MeshPackError::truncated();
        if (!allWithin(indices.subspan(start, count), record.vertexStart, endVertex))
            throw MeshPackError::truncated();
    }
}

void requireValidRecords(std::span<const PackStructure> records, std::span<const PackVertex> vertices,
    std::span<const std::uint32_t> indices, std::size_t lodCount, std::uint64_t stringsLength)
{
    for (const auto& record : records) {
        // This bound on the vertex range is what allWithin's wrap-around reasoning relies on.
        if (!runWithin(record.vertexStart, record.vertexCount, vertices.size()))
            throw MeshPackError::truncated();
        if (record.nameOffset >= stringsLength || record.conceptOffset >= stringsLength)
            throw MeshPackError::truncated();
        requireValidRuns(record, indices, lodCount);
    }
    // The renderer looks up a vertex's structure record on the GPU.
    for (const auto& vertex : vertices) {
        if (vertex.structureIndex >= records.size())
            throw MeshPackError::truncated();
    }
}

} // namespace

MeshPack::MeshPack(std::filesystem::path url)
    : url_(std::move(url))
    , file_(url_)
{
    const auto& header = file_.header();
    base_ = file_.data();
    byteCount_ = file_.size();
    // Accepts only 1 through maxLODs levels; zero would leave no level 0 to draw.
    if (header.lodCount < 1 || header.lodCount > static_cast<std::uint32_t>(PackFormat::maxLODs))
        throw MeshPackError::truncated();

    structureCount_ = header.structureCount;
    vertexCount_ = header.vertexCount;
    indexCount_ = header.indexCount;
    lodCount_ = header.lodCount;
    boundsMin_ = header.boundsMin;
    boundsMax_ = header.boundsMax;
    structuresOffset_ = header.structuresOffset;
    verticesOffset_ = header.verticesOffset;
    indicesOffset_ = header.indicesOffset;
    stringsOffset_ = header.stringsOffset;
    stringsLength_ = header.stringsLength;

    // Runs after every offset and count above is copied, because the spans read those fields; the
    // names are read only once the records have passed.
    requireValidRecords(structures(), vertices(), indices(), lodCount_, stringsLength_);
    datasetName_ = string(header.datasetName);
    attribution_ = string(header.attribution);
}

MeshPack::~MeshPack() = default;

std::span<const PackStructure> MeshPack::structures() const
{
    return {reinterpret_cast<const PackStructure*>(section(structuresOffset_)), structureCount_};
}

std::span<const PackVertex> MeshPack::vertices() const
{
    return {reinterpret_cast<const PackVertex*>(section(verticesOffset_)), vertexCount_};
}

std::span<const std::uint32_t> MeshPack::indices() const
{
    return {reinterpret_cast<const std::uint32_t*>(section(indicesOffset_)), indexCount_};
}

const void* MeshPack::verticesPointer() const
{
    return section(verticesOffset_);
}

const void* MeshPack::indicesPointer() const
{
    return section(indicesOffset_);
}

std::string MeshPack::string(std::uint64_t offset) const
{
    return file_.string(offset);
}

std::string MeshPack::name(std::int64_t structureIndex) const
{
    // A negative or too large index yields an empty string rather than throwing.
    if (structureIndex < 0 || static_cast<std::uint64_t>(structureIndex) >= structureCount_)
        return {};
    return string(structures()[static_cast<std::size_t>(structureIndex)].nameOffset);
}

std::string MeshPack::conceptID(std::int64_t structureIndex) const
{
    if (structureIndex < 0 || static_cast<std::uint64_t>(structureIndex) >= structureCount_)
        return {};
    return string(structures()[static_cast<std::size_t>(structureIndex)].conceptOffset);
}

const std::unordered_map<std::string, std::int64_t>& MeshPack::indexByConceptID()
{
    if (!indexByConceptID_) {
        std::unordered_map<std::string, std::int64_t> index;
        index.reserve(structureCount_);
        for (std::size_t i = 0; i < structureCount_; ++i)
            index[conceptID(static_cast<std::int64_t>(i))] = static_cast<std::int64_t>(i);
        indexByConceptID_ = std::move(index);
    }
    return *indexByConceptID_;
}

void MeshPack::setIndexByConceptID(std::unordered_map<std::string, std::int64_t> index)
{
    // Replaces any built or earlier set lookup as given, without checking it against the
    // structures.
    indexByConceptID_ = std::move(index);
}

std::size_t MeshPack::triangleCount() const
{
    // Counts only level 0; every run is a multiple of three, so the division is exact.
    return indexCountForLOD(0) / 3;
}

std::size_t MeshPack::indexCountForLOD(int lod) const
{
    std::size_t total = 0;
    // For a level the pack does not declare, validation left every run empty, so the sum is 0.
    for (const auto& record : structures())
        total += record.lodIndexCount(lod);
    return total;
}

Float3 MeshPack::center() const
{
    return (boundsMin_ + boundsMax_) * 0.5f;
}

float MeshPack::radius() const
{
    // Half the box's diagonal; bounds from (0,0,0) to (2,2,1) have diagonal 3, so radius 1.5.
    return 0.5f * length(boundsMax_ - boundsMin_);
}

} // namespace morvena
