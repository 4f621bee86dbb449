#pragma once

#include <map>
#include <set>
#include <vector>

class ComponentHolder;

// The component types that a component of the type needs beside it (direct
// requirements only, always holding EntityType and Position); {1, 2} for a
// number without a row. Built once per process, read-only afterwards, any thread.
const std::set<int>& getComponentDependencies(int type);
// The whole table, built on the first call.
const std::map<int, std::set<int>>& buildComponentDependencyTable();

// Adds a component of the type and, depth first in ascending order, each of
// its missing requirements; a type whose slot is taken stops there, and a
// type the program does not make is skipped while its requirements are still
// completed. Throws std::runtime_error (the slot lookup's) before adding
// anything for a number outside the type table.
void addComponentWithDependencies(ComponentHolder& holder, int type);
// addComponentWithDependencies for each type in order; what was added for the
// types before a failing one stays.
void addComponentsWithDependencies(ComponentHolder& holder, const std::vector<int>& types);
