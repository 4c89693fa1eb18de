#pragma once

#include "services/soap_registry.h"

#include <QString>

#include <vector>

namespace ardel::soap {

// What one defining unit puts into the registries.
struct ClientUnit
{
    QString name{};
    std::vector<InterfaceEntry> interfaces{};
    std::vector<TypeEntry> types{};
};

// The client units in the module's unit order. Each class or interface name
// belongs to one unit only. Only the definitions we have on record are here:
// the providers' larger services have many more data classes and arrays,
// which nothing in the module uses.
const std::vector<ClientUnit> &clientUnits();

// The module's load step: every unit registers its interfaces and types in
// unit order, then the bank-slip mapping lists are built. Calling it again
// replaces the same entries; nothing is registered twice. Does not fail.
void registerClientDefinitions();

// The module's exit step: the mapping lists are freed and every unit removes
// what it registered, last unit first. Entries of other units stay. Safe to
// call when nothing is registered.
void unregisterClientDefinitions();

} // namespace ardel::soap
