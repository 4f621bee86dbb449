#include "common/components/transporter.h"

namespace cp
{

Transporter::Transporter(Entity* entity) : BaseComponent(entity, Type, Slot)
{
}

BaseComponent* Transporter::clone() const
{
    return new Transporter(*this);
}

} // namespace cp
