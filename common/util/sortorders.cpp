#include "common/util/sortorders.h"

#include "common/util/split.h"
#include "common/util/strings.h"
#include "common/util/work/format.h"

namespace ut
{

namespace
{

float squaredDistance(const Box& box, const glm::vec3& point)
{
    float dx = (box.lower.x + box.upper.x) * 0.5f - point.x;
    float dy = (box.lower.y + box.upper.y) * 0.5f - point.y;
    float dz = (box.lower.z + box.upper.z) * 0.5f - point.z;
    // Summed in this order so that every machine orders the parts alike.
    return (dy * dy + dx * dx) + dz * dz;
}

} // namespace

bool DesignOrder::operator()(const DesignItemView& a, const DesignItemView& b) const
{
    if (a.matchesFilter != b.matchesFilter)
        return a.matchesFilter;
    if (a.isFolder != b.isFolder)
        return a.isFolder;

    std::string nameA = a.texts.empty() ? std::string() : toLower(a.texts.front());
    std::string nameB = b.texts.empty() ? std::string() : toLower(b.texts.front());
    if (nameA.empty() != nameB.empty())
        return !nameA.empty();
    return naturalLess(nameA, nameB, true);
}

bool NearestFirstOrder::operator()(const Box& a, const Box& b) const
{
    return squaredDistance(b, point) > squaredDistance(a, point);
}

std::optional<std::string> craftSwitchCommand(int sectorX, int sectorY, int boundary, int ownFactionIndex,
                                              int allianceIndex, const std::vector<std::string>& craftNames,
                                              int selectedIndex)
{
    if (selectedIndex < 0 || std::size_t(selectedIndex) >= craftNames.size())
        return std::nullopt;
    const std::string& name = craftNames[selectedIndex];
    if (name.find('"') != std::string::npos)
        return std::nullopt;

    int factionIndex = selectedIndex > boundary ? allianceIndex : ownFactionIndex;
    return format("/teleporttoship %i %i %i \"%s\"", sectorX, sectorY, factionIndex, name);
}

} // namespace ut
