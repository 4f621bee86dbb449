#include "tests/common/entity/probecomponents.h"

#include <utility>

namespace test
{

namespace
{

template <std::size_t Index>
void registerProbe()
{
    constexpr ComponentTypeInfo info = componentTypeTable[Index];
    if constexpr (info.creator == ComponentCreator::shared)
        registerComponentType<Probe<info.type>>();
    else if constexpr (info.creator == ComponentCreator::programs || info.type >= 30000)
        registerComponentList<Probe<info.type>>();
}

template <std::size_t... Indices>
void registerProbes(std::index_sequence<Indices...>)
{
    (registerProbe<Indices>(), ...);
}

} // namespace

std::vector<std::string>& callLog()
{
    static std::vector<std::string> log;
    return log;
}

std::atomic<int>& liveProbes()
{
    static std::atomic<int> count{0};
    return count;
}

ProbeRegistry::ProbeRegistry() : previous(ComponentRegistry::install(&registry))
{
    registerProbes(std::make_index_sequence<componentTypeTable.size()>());
}

ProbeRegistry::~ProbeRegistry()
{
    ComponentRegistry::install(previous);
}

} // namespace test
