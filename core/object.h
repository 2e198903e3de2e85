// RObject, the root of the framework's objects, and the class registry that
// creates them by class name or four-letter signature.
//
// Every class that view resources and object streams create registers one
// class record from a small static initialiser in its own unit:
//
//     KESTRIN_REGISTER_CLASS(RButton, "RButton");
//     KESTRIN_REGISTER_SIGNATURE("RButton", FourCharCode("butn"));
//
// The registry is built on the first registration, whatever the order of the
// static initialisers, and the libraries whose units register classes are
// linked whole, so no registrar is dropped. Names are kept upper-cased and
// compared byte for byte, so lookups ignore case; a name holds at most 31 bytes.
//
// Errors: -5 a factory gave nil; -30011 no class of that name (the name goes
// into gFailedClassName); -30012 no class name for that signature; -32768 an
// empty class name given for a signature.
#pragma once

#include <cstdint>

#include "core/four_char_code.h"
#include "core/ptr_list.h"
#include "core/rstring.h"

class RStream;
class RObject;

// The optional dependency service (none is installed in this program): it
// keeps dependents of objects and passes their change notices on.
class RDependencyManager {
public:
    virtual ~RDependencyManager() = default;
    virtual void Forget(RObject* object) = 0;
    virtual void Changed(RObject* object, std::int32_t what, void* data) = 0;
    virtual void AddDependent(RObject* object, RObject* dependent, void* data, std::int32_t priority) = 0;
    virtual void RemoveDependencies(RObject* object) = 0;
};
extern RDependencyManager* gDependencyManager;

inline constexpr std::int32_t kDefaultDependencyPriority = 2147483646;

class RObject {
public:
    RObject() = default;
    // Asks the dependency manager to forget the object when it is tracked.
    virtual ~RObject();
    RObject(const RObject&) = delete;
    RObject& operator=(const RObject&) = delete;

    // A change notice, passed to the dependency manager.
    virtual void Changed(std::int32_t what, void* data);
    virtual bool IsDependencyTracked() const { return true; }
    // Reads the object's own fields from an object stream; every persistent
    // subclass calls its base's Read first.
    virtual void Read(RStream& stream);

    void AddDependent(RObject* dependent, void* data);
    void RemoveDependencies();
};

// One static record per registered class; NewObject is its factory.
class RClassInfo {
public:
    // Keeps the name upper-cased. -7 for a name above 31 bytes.
    explicit RClassInfo(const char* name);
    virtual ~RClassInfo() = default;
    RClassInfo(const RClassInfo&) = delete;
    RClassInfo& operator=(const RClassInfo&) = delete;

    virtual RObject* NewObject() const = 0;
    const RString31& Name() const { return name_; }

private:
    RString31 name_;
};

// The record of class T: it registers itself when constructed (a static object).
template <class T>
class RClassInfoFor final : public RClassInfo {
public:
    explicit RClassInfoFor(const char* name);
    RObject* NewObject() const override { return new T; }
};

// A static initialiser that registers a signature for a class name.
struct RClassSignatureRegistrar {
    RClassSignatureRegistrar(const char* name, std::uint32_t signature);
};

#define KESTRIN_REGISTRAR_JOIN2(a, b) a##b
#define KESTRIN_REGISTRAR_JOIN(a, b) KESTRIN_REGISTRAR_JOIN2(a, b)
#define KESTRIN_REGISTER_CLASS(Class, name) \
    static RClassInfoFor<Class> KESTRIN_REGISTRAR_JOIN(gClassInfoOf, __COUNTER__)(name)
#define KESTRIN_REGISTER_SIGNATURE(name, signature) \
    static RClassSignatureRegistrar KESTRIN_REGISTRAR_JOIN(gSignatureOf, __COUNTER__)(name, signature)

inline constexpr std::int32_t kClassRegistryBuckets = 256;

// Nil until the first registration, then kClassRegistryBuckets lists of RClassInfo records.
extern RPtrList* gClassRegistry;

// The bucket of a class name: a 16-bit hash of its bytes and its NUL, AND 255.
std::int32_t HashClassName(const char* name);
// Appends the record to the bucket of its name, building the registry first.
void RegisterClassInfo(RClassInfo* record);

// The first registered class of that name (any case), or nil. -5 when its factory gives nil.
RObject* NewObjectByClassName(const char* name);
// -32768 for an empty name; a signature already registered takes the new name.
void RegisterClassSignature(const char* name, std::uint32_t signature);
// The name of the signature's entry; `name` is left as it was when there is none.
void LookupClassSignature(std::uint32_t signature, RString& name);
// NewObjectByClassName, raising -30011 (with the name in gFailedClassName) for nil.
RObject* NewObjectOfClass(const char* name);
// -30012 when no name is registered for the signature.
RObject* NewObjectBySignature(std::uint32_t signature);
// By name when the name is not empty, else by signature.
RObject* NewObjectBySignatureOrName(std::uint32_t signature, const char* name);

// The objects already read from an object stream, for back-references (1-based).
// It does not own the objects.
class RObjectTable {
public:
    RObjectTable() = default;
    RObjectTable(const RObjectTable&) = delete;
    RObjectTable& operator=(const RObjectTable&) = delete;

    // Nil outside 1..Count().
    RObject* At(std::int32_t i) const { return static_cast<RObject*>(list_.At(i)); }
    std::int32_t Count() const { return list_.Count(); }
    // An object already present keeps its index (and is stored again only when
    // duplicates are allowed, which *added tells); any other is appended. Nil
    // is an entry like any other.
    std::int32_t Add(RObject* object, bool allowDuplicates, bool* added);
    // Every entry of the object becomes nil (its index stays taken).
    void Forget(const RObject* object);

private:
    RPtrList list_;
};

// The table in use while an object stream is read, nil otherwise.
extern RObjectTable* gCurrentObjectTable;

template <class T>
RClassInfoFor<T>::RClassInfoFor(const char* name) : RClassInfo(name) {
    RegisterClassInfo(this);
}
