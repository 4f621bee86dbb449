#pragma once

#include <exception>

namespace ut
{

// Thrown when a tree's node storage, reserved up front, is full; the builder
// catches it, reserves more and builds again.
class out_of_nodes : public std::exception
{
};

} // namespace ut
