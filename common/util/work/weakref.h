#pragma once

#include <map>
#include <memory>

// The liveness token of one object: while its single strong owner exists the
// object is alive and weak pointers to the token have not expired.
struct ReferenceSentinel
{
};

namespace ut
{

// A handle to an object that the holder does not own. Check valid() before
// each use of get(): the object's distributor invalidates every handle to an
// object before the object goes away.
template <class T>
class reference
{
public:
    reference() = default;
    reference(std::weak_ptr<ReferenceSentinel> token, T* object) : token(std::move(token)), object(object) {}
    virtual ~reference() = default;

    reference(const reference&) = default;
    reference& operator=(const reference&) = default;

    // False once the object was invalidated, after reset(), and for a default handle.
    virtual bool valid() const { return !token.expired(); }
    // The object pointer, valid or not.
    T* get() const { return object; }
    // Drops the handle; valid() is false afterwards. Copies are not affected.
    virtual void reset()
    {
        token.reset();
        object = nullptr;
    }

private:
    std::weak_ptr<ReferenceSentinel> token;
    T* object = nullptr;
};

// Hands out references to objects and invalidates them when an object goes
// away (or the distributor does). No lock: used on the thread that owns the
// objects.
template <class T>
class reference_distributor
{
public:
    reference_distributor() = default;
    virtual ~reference_distributor() = default;

    reference_distributor(const reference_distributor&) = delete;
    reference_distributor& operator=(const reference_distributor&) = delete;

    // Every reference to one object shares one token. The pointer only serves as key.
    reference<T> getReference(T* object)
    {
        std::shared_ptr<ReferenceSentinel>& token = tokens[object];
        if (!token)
            token = std::make_shared<ReferenceSentinel>();
        return reference<T>(token, object);
    }

    // Every reference handed out for the object becomes invalid for good; a
    // later getReference for the same address starts a new token.
    void invalidate(T* object) { tokens.erase(object); }

private:
    std::map<T*, std::shared_ptr<ReferenceSentinel>> tokens;
};

} // namespace ut
