#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace ardel::soap {

enum class InvokeStyle { Rpc, Document };

// What the registry knows of one parameter beyond its declaration: the
// namespace of its type and, for an array, the element name of its items.
struct ParamEntry
{
    QString name{};
    QString nameSpace{};
    QString itemName{};
};

// One operation of an interface. Only what was registered for it is here;
// an empty returnName means the runtime's default result element.
struct OperationEntry
{
    QString name{};
    QString returnName{};
    QString returnItemName{}; // items of an array result
    std::vector<ParamEntry> params{};
};

// One client interface of an outside web service, as registered at load.
struct InterfaceEntry
{
    QString name{}; // e.g. "ICargas"
    QString unit{}; // defining unit, e.g. "WSCargas"
    QString nameSpace{};
    QString soapAction{}; // pattern with "%operationName%"; empty: none
    QString encoding{};   // empty: not set
    InvokeStyle style = InvokeStyle::Rpc;
    std::vector<OperationEntry> operations{}; // declaration order
};

// Class: a remotable data class. Array: a dynamic array of a data class,
// registered as type information only. Simple: a named alias of a simple
// type (a wide string, say), also type information only.
enum class TypeKind { Class, Array, Simple };

// A published property of a data class; itemName is the external name of
// the items of an array property.
struct PropertyEntry
{
    QString name{};
    QString type{};
    QString itemName{};
};

// A remotable data class or a type registered as type information.
struct TypeEntry
{
    QString className{};
    QString unit{};
    QString nameSpace{};
    QString externalName{};
    TypeKind kind = TypeKind::Class;
    QString valueType{};                     // Array: the items' class; Simple: the aliased type
    QString baseClass{};                     // another data class it derives from; empty: none known
    std::vector<PropertyEntry> properties{}; // only where they are known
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
// The operation of that exact name; nullptr when the interface has none.
const OperationEntry *findOperation(const InterfaceEntry &entry, const QString &operation);
// The operations' names in declaration order.
QStringList operationNames(const InterfaceEntry &entry);

} // namespace ardel::soap
