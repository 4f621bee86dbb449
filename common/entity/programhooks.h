#pragma once

#include <cstdint>
#include <memory>

namespace cp
{
class BaseComponent;
class HyperspaceEngine;
}
class Coordinates;
class DataStream;
class EntityDescriptor;
class IComponentList;
enum class DescriptorKind : uint8_t;

// What each program adds to the shared entity core: its own component classes
// and lists, the components its descriptors add, and the change reporting to
// the players. The shared code asks these first wherever a program may step
// in; every default does nothing (creates nothing, handles nothing).
//
// One set of hooks serves the whole process; a program installs its own during
// start-up, before any entity exists.
class ProgramHooks
{
public:
    virtual ~ProgramHooks() = default;

    // A new component of the program's own class for the number, without
    // entity, or null when the program has no class of its own for it.
    virtual cp::BaseComponent* createProgramComponent(int type);
    // A new empty list for a type only this program has, or an empty pointer.
    virtual std::shared_ptr<IComponentList> createProgramComponentList(int type);
    // Inserts a component of a type only this program has into its list; false
    // when the program does not handle the component's type.
    virtual bool addProgramComponent(IComponentList& list, cp::BaseComponent* component);
    // Erases such a component from its list; false when the type is not the program's.
    virtual bool removeProgramComponent(IComponentList& list, cp::BaseComponent* component);

    // The program's components of one descriptor kind; `kind` is the class of
    // the descriptor (plain for a descriptor received or assembled by hand).
    virtual void addKindProgramComponents(EntityDescriptor& descriptor, DescriptorKind kind);
    // The program's components that the held components call for.
    virtual void addProgramComponents(EntityDescriptor& descriptor);
    // The program's remaining components once the others are in.
    virtual void completeProgramComponents(EntityDescriptor& descriptor);

    // A component's synchronised state changed (full: a full update is asked for).
    virtual void markForSync(cp::BaseComponent& component, bool fullUpdate);
    // A one-off payload of a component for the players that see its entity.
    virtual void sendComponentEvent(const cp::BaseComponent& component, const DataStream& payload, int mode);

    // A craft's drive has started its recharge for a jump to the target
    // sector; the server moves the craft there, the client does nothing.
    virtual void hyperspaceJump(cp::HyperspaceEngine& engine, const Coordinates& target);

    // The hooks in use: the installed ones, else the defaults.
    static ProgramHooks& current();
    // Installs hooks for the whole process (null: the defaults) and returns the
    // previous ones, null for the defaults. The caller keeps ownership and keeps
    // the hooks alive while they are installed.
    static ProgramHooks* install(ProgramHooks* hooks);
};

// The program's own factory: the current hooks' createProgramComponent.
cp::BaseComponent* CreateProgramComponent(int type);
// The program's own list factory: the current hooks' createProgramComponentList.
std::shared_ptr<IComponentList> CreateProgramComponentList(int type);
