#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace ardel::soap {

enum class InvokeStyle { Rpc, Document };

// One client interface of an outside web service, as registered at load.
struct InterfaceEntry
{
    QString name;          // e.g. "ICargas"
    QString unit;          // defining unit, e.g. "WSCargas"
    QString nameSpace;
    QString soapAction;    // pattern with "%operationName%"; empty: none
    QString encoding;      // empty: not set
    InvokeStyle style = InvokeStyle::Rpc;
    QStringList operations; // declaration order
};

// A remotable data class or array type.
struct TypeEntry
{
    QString className;
    QString unit;
    QString nameSpace;
    QString externalName;
    bool isArray = false;
};

// The run-time registries of invokable interfaces and remotable types.
// Definitions register themselves when the module loads and are removed
// when it unloads; nothing in the module calls the services.
class Registry final
{
public:
    static Registry &instance();

    // A second registration of the same name replaces the first.
    void registerInterface(InterfaceEntry entry);
    void registerType(TypeEntry entry);
    // What one defining unit registered goes when it unloads.
    void unregisterUnit(const QString &unit);
    void clear();

    const InterfaceEntry *findInterface(const QString &name) const;
    const TypeEntry *findType(const QString &className) const;
    const std::vector<InterfaceEntry> &interfaces() const { return m_interfaces; }
    const std::vector<TypeEntry> &types() const { return m_types; }

    // The action of one operation: the pattern with the operation's name.
    static QString soapActionFor(const InterfaceEntry &entry, const QString &operation);

private:
    std::vector<InterfaceEntry> m_interfaces;
    std::vector<TypeEntry> m_types;
};

// Whether the operation belongs to the interface (exact name).
bool hasOperation(const InterfaceEntry &entry, const QString &operation);

} // namespace ardel::soap
