#include "common/entity/entitydescriptor.h"

#include "common/data/datastream.h"
#include "common/entity/programhooks.h"
#include "common/util/work/format.h"

#include <stdexcept>

void EntityDescriptor::serialize(IOutDataStream& out) const
{
    const std::vector<cp::BaseComponent*> held = getComponents();
    out << index;
    out << static_cast<int32_t>(held.size());
    for (const cp::BaseComponent* component : held)
    {
        out << static_cast<uint32_t>(component->getType());
        component->serialize(out);
    }
}

void EntityDescriptor::deserialize(IInDataStream& in)
{
    EntityDescriptor read;
    in >> read.index;
    int32_t count = 0;
    in >> count;
    if (count < 0)
        throw std::runtime_error(ut::format("entity descriptor stream has a negative component count %i", count));
    if (static_cast<uint64_t>(count) > in.remaining() / sizeof(uint32_t))
        throw std::runtime_error(
            ut::format("entity descriptor stream claims %i components but holds fewer", count));

    for (int32_t i = 0; i < count; ++i)
    {
        uint32_t number = 0;
        in >> number;
        const int type = static_cast<int>(number);
        const int slot = TypeToSlot(type);
        if (read.getComponentAtSlot(slot))
            throw std::runtime_error(
                ut::format("entity descriptor stream holds a second component for slot %i (type %i)", slot, type));
        if (cp::BaseComponent* component = read.addComponent(type))
            component->deserialize(in);
    }

    index = read.index;
    ComponentHolder::operator=(std::move(read));
}

void EntityDescriptor::addKindProgramComponents()
{
    ProgramHooks::current().addKindProgramComponents(*this, DescriptorKind::plain);
}

void EntityDescriptor::addProgramComponents()
{
    ProgramHooks::current().addProgramComponents(*this);
}

void EntityDescriptor::completeProgramComponents()
{
    ProgramHooks::current().completeProgramComponents(*this);
}
