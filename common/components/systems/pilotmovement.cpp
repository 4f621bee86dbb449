#include "common/components/systems/pilotmovement.h"

#include "common/entity/entity.h"
#include "common/entity/igamecontext.h"
#include "common/entity/iscene.h"

bool acceptsPilotMovement(const Entity& craft, int playerIndex)
{
    if (playerIndex == 0)
        return false;
    const IScene* scene = craft.getScene();
    const IGameContext* context = scene ? scene->getGameContext() : nullptr;
    if (!context || context->isSafePlayerInput())
        return false;
    return craft.getPilotIndex() == playerIndex;
}
