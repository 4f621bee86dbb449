#pragma once

#include "common/entity/basecomponent.h"
#include "common/entity/entityposition.h"
#include "common/entity/receiverregistry.h"
#include "common/util/math/matrix.h"

#include <atomic>
#include <cstdint>

namespace cp
{

// Where an entity is: its transform now (`current`) and as it was when the
// entity's frame began (`previous`), in double-precision translation and
// single-precision orientation. Movers change `current` during the frame; the
// per-frame update first copies it into `previous`, and placing operations
// set both. Every change is announced to the registered receivers and counts
// up the change counter. No lock: the scene's passes and the scene's thread
// call it one at a time.
class Position : public BaseComponent
{
public:
    static constexpr int Type = 2;
    static constexpr int Slot = 1;
    static_assert(Slot == TypeToSlot(Type));

    // Told of every announced change; registers itself in its own connect.
    class CallbackReceiver
    {
    public:
        virtual ~CallbackReceiver() = default;
        // The translation or the centre of rotation changed.
        virtual void onTranslationChanged(Position& position) = 0;
        // Look, right and up changed.
        virtual void onOrientationChanged(Position& position) = 0;
    };

    explicit Position(Entity* entity);
    // Copies the transforms, the cache and the counter, not the receivers.
    Position(const Position& other);

    // Within the frame: only `current` changes. The single-precision moveBy
    // adds in floats (the translation is rounded to float first).
    void moveBy(const glm::vec3& offset);
    void moveBy(const glm::dvec3& offset);
    void moveTo(const glm::vec3& translation);
    void moveTo(const glm::dvec3& translation);
    // Look, right and up from the matrix's columns; translation and centre stay.
    void rotateTo(const Matrix& rotation);

    // Placing: `current` and `previous` end equal.
    // Axes and translation from the matrix, which becomes the world matrix as
    // it is; the centres stay.
    void setTransform(const Matrix& transform);
    void setTransform(const EntityPosition& transform);
    void setOrientation(const Matrix& rotation);
    void setPosition(const glm::vec3& translation);
    void setPosition(const glm::dvec3& translation);
    // Moves the centre of rotation of both transforms; the entity stays where
    // it is in the world.
    void setCenterOfRotation(const glm::vec3& center);

    // The inverse of the current world matrix, rebuilt on first read after a
    // change. Any number of threads may read it at once (parallel work reads
    // other entities' inverses) while nobody moves the entity; the rebuilt
    // matrix is published only once it is whole.
    const Matrix& getInverseWorldMatrix();
    const EntityPosition& getCurrent() const { return current; }
    const EntityPosition& getPrevious() const { return previous; }
    float getLastTimeStep() const { return lastTimeStep; }
    // Number of notifications so far; wraps around.
    uint32_t getChangeCounter() const { return changeCounter; }

    // Resets a transform that holds a NaN or an infinite value (the entity
    // then stands still at the origin, or at its centre of mass, with the
    // default orientation); a valid one stays untouched.
    void repairIfInvalid();

    // Marks the inverse stale, counts the change and tells the receivers.
    void notifyTranslationChanged();
    void notifyOrientationChanged();

    // 108 bytes: current and previous (52 each), then the last time step.
    void serialize(IOutDataStream& out) const override;
    // Reads all or nothing, then announces translation and orientation.
    void deserialize(IInDataStream& in) override;
    void writeUpdate(IOutDataStream& out) const override;
    void readUpdate(IInDataStream& in) override;
    // The same form from the client of playerIndex: read whole, refused with
    // std::runtime_error when a value is not finite, and applied only when that
    // player flies the craft and may move it (acceptsPilotMovement).
    void readClientUpdate(IInDataStream& in, int playerIndex) override;

    // Columns "center_of_rotation", "translation", "look", "right", "up" of
    // `current`. Reading replaces a degenerate or far from orthogonal
    // orientation by the default one and sets both transforms.
    void toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const override;
    void fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) override;

    void initialize() override;
    void onSceneChanged(IScene* previousScene, IScene* currentScene) override;
    // Copies `current` into `previous`, then repairs an invalid transform.
    void update(float timeStep) override;
    Position* clone() const override;
    bool updatesInParallel() const override { return true; }

    // Told in order of priority; a receiver must not register others while it
    // is called (no allocation happens while an entity moves).
    ReceiverRegistry<CallbackReceiver> translationReceivers;
    ReceiverRegistry<CallbackReceiver> orientationReceivers;

private:
    // Both transforms and the time step as the binary form holds them.
    struct State
    {
        EntityPosition current;
        EntityPosition previous;
        float lastTimeStep = 0.0f;
    };
    static State readState(IInDataStream& in);
    void applyState(const State& state);

    // Life of the cached inverse: stale after a change, filling while one
    // reader writes it, ready once it is whole.
    enum InverseState : uint8_t
    {
        InverseStale,
        InverseFilling,
        InverseReady,
    };

    float lastTimeStep = 0.01f;
    Matrix inverseWorldMatrix;
    EntityPosition current;
    EntityPosition previous;
    std::atomic<uint8_t> inverseState{InverseStale};
    uint32_t changeCounter = 0;
};

} // namespace cp
