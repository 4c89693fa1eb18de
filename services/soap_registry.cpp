/*
 * Holds the descriptions of web-service interfaces and types in two vectors of one process-wide
 * object. Registering replaces by name or appends, lookups scan for an exact, case-sensitive
 * match, and removal goes by defining unit. Found entries are pointers into the vectors, so a
 * later registration or removal can invalidate them. Access is not locked.
 */
#include "services/soap_registry.h"

#include <algorithm>

namespace ardel::soap {

Registry &Registry::instance()
{
    // Built on the first call, so code running during static initialisation can already use it.
    static Registry registry;
    return registry;
}

namespace {

// Registering a name again replaces the earlier entry in place.
template <class Entry, class Key>
void upsert(std::vector<Entry> &entries, Entry entry, Key key)
{
    // A replaced entry keeps its position but takes the new unit: if A and then B register the
    // same name, unregistering A leaves it and unregistering B removes it.
    auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry &e) { return key(e) == key(entry); });
    if (it != entries.end())
        *it = std::move(entry);
    else
        entries.push_back(std::move(entry));
}

} // namespace

void Registry::registerInterface(InterfaceEntry entry)
{
    upsert(m_interfaces, std::move(entry), [](const InterfaceEntry &e) -> const QString & { return e.name; });
}

void Registry::registerType(TypeEntry entry)
{
    upsert(m_types, std::move(entry), [](const TypeEntry &e) -> const QString & { return e.className; });
}

void Registry::unregisterUnit(const QString &unit)
{
    // The remaining entries keep their order; a unit that registered nothing removes nothing.
    std::erase_if(m_interfaces, [&](const InterfaceEntry &e) { return e.unit == unit; });
    std::erase_if(m_types, [&](const TypeEntry &e) { return e.unit == unit; });
}

void Registry::clear()
{
    m_interfaces.clear();
    m_types.clear();
}

const InterfaceEntry *Registry::findInterface(const QString &name) const
{
    auto it = std::find_if(m_interfaces.begin(), m_interfaces.end(),
                           [&](const InterfaceEntry &e) { return e.name == name; });
    return it == m_interfaces.end() ? nullptr : &*it;
}

const TypeEntry *Registry::findType(const QString &className) const
{
    auto it = std::find_if(m_types.begin(), m_types.end(),
                           [&](const TypeEntry &e) { return e.className == className; });
    return it == m_types.end() ? nullptr : &*it;
}

QString Registry::soapActionFor(const InterfaceEntry &entry, const QString &operation)
{
    if (entry.soapAction.isEmpty())
        return {};
    // Works on a copy because replace edits in place. A pattern "urn:x#%operationName%" with "Foo"
    // gives "urn:x#Foo"; one without the placeholder comes back unchanged.
    QString action = entry.soapAction;
    return action.replace(QStringLiteral("%operationName%"), operation);
}

const OperationEntry *findOperation(const InterfaceEntry &entry, const QString &operation)
{
    // If a name occurs twice, the first declared is returned. The pointer refers into the given
    // entry, which must outlive it.
    auto it = std::find_if(entry.operations.begin(), entry.operations.end(),
                           [&](const OperationEntry &o) { return o.name == operation; });
    return it == entry.operations.end() ? nullptr : &*it;
}

bool hasOperation(const InterfaceEntry &entry, const QString &operation)
{
    return findOperation(entry, operation) != nullptr;
}

QStringList operationNames(const InterfaceEntry &entry)
{
    // Repeated names are kept, so an index here matches the same index in the entry's operations.
    QStringList names;
    names.reserve(qsizetype(entry.operations.size()));
    for (const OperationEntry &o : entry.operations)
        names << o.name;
    return names;
}

} // namespace ardel::soap
