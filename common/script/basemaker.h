#pragma once

#include "common/script/userobject.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>

// Creates objects of one script class without the caller knowing the class:
// a default object, or a copy of a given one. One maker per class, defined at
// namespace scope beside the class's binding so that it registers during
// static initialisation; makers live until the process ends. The registries
// are filled before main and only read afterwards, so they take no lock.
class BaseMaker
{
public:
    // A new default object of the maker's class, owned by the caller.
    virtual std::unique_ptr<UserObject> make() const = 0;
    // A new copy of the given object; std::bad_cast when it is not of the
    // maker's class.
    virtual std::unique_ptr<UserObject> makeCopy(const UserObject& object) const = 0;

    // The default object of the class registered under the id;
    // std::out_of_range "map::at" for an unknown id.
    static std::unique_ptr<UserObject> create(int32_t typeId);
    // A copy of the object, of its own most-derived class; std::out_of_range
    // "map::at" when that class has no maker.
    static std::unique_ptr<UserObject> copy(const UserObject& object);

    // Id to maker, id to Lua name, class identity to id. Created on first use;
    // the first registration of a key wins.
    static std::map<int32_t, const BaseMaker*>& registry();
    static std::map<int32_t, std::string>& typeNames();
    static std::map<std::size_t, int32_t>& typeIds();

protected:
    // Registers this maker under the name hash of the Lua name.
    BaseMaker(const std::string& luaName, const std::type_info& type);
    // Makers are never destroyed through this base.
    ~BaseMaker() = default;
};

// The maker of the script class T (derived from UserObject, default- and
// copy-constructible).
template <class T>
class UserObjectMaker final : public BaseMaker
{
public:
    explicit UserObjectMaker(const std::string& luaName) : BaseMaker(luaName, typeid(T)) {}

    std::unique_ptr<UserObject> make() const override { return std::make_unique<T>(); }
    std::unique_ptr<UserObject> makeCopy(const UserObject& object) const override
    {
        return std::make_unique<T>(dynamic_cast<const T&>(object));
    }
};
