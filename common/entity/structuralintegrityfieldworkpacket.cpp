#include "common/entity/structuralintegrityfieldworkpacket.h"

#include "common/entity/plan/blockplan.h"
#include "common/util/math/bsptree.h"

#include <set>

namespace cp
{

StructuralIntegrityFieldWorkPacket::StructuralIntegrityFieldWorkPacket(std::shared_ptr<const BlockPlan> plan,
                                                                       std::shared_ptr<const ::BspTree<int>> tree)
    : plan(std::move(plan)), tree(std::move(tree))
{
    name = "Integrity Field";
    nameHash = ut::workNameHash(name);
}

void StructuralIntegrityFieldWorkPacket::run()
{
    std::set<int> covered;
    if (tree && plan)
    {
        for (const BlockPlanItem* generator : plan->getBlocksByType(generatorBlockType))
        {
            Box field = generator->block.getBox();
            field.setSize(field.size() * 75.0f * 0.125f);
            tree->queryBox(field, covered);
            if (isCancelled())
                return;
        }
    }
    result.assign(covered.begin(), covered.end());
    completed = true;
}

} // namespace cp
