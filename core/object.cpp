/*
 * Creates objects from class names or signatures and keeps the tables this needs. Registrars fill
 * a hash table of class records and a list that maps signatures to names; a signature is first
 * turned into a name, and the name then finds the record whose factory makes the object. RObject
 * hands its dependency calls to a manager when one is set and otherwise does nothing. RObjectTable
 * numbers objects from 1 so that a stream can refer back to them.
 */
#include "core/object.h"

#include <cstring>
#include <memory>

#include "core/failure_frames.h"

RDependencyManager* gDependencyManager = nullptr;
RPtrList* gClassRegistry = nullptr;
RObjectTable* gCurrentObjectTable = nullptr;

namespace {

constexpr std::size_t kLongestClassName = 31;

struct RClassSignature {
    std::uint32_t signature = 0;
    // Built from a text: the explicit instantiation of RString31 does not emit
    // its constexpr default constructor for an out-of-line caller.
    RString31 name;
};

// Built on first use, like the registry: registrars of other units may run first.
RPtrList* gClassSignatures = nullptr;

RPtrList& ClassSignatures() {
    if (!gClassSignatures) gClassSignatures = new RPtrList;
    return *gClassSignatures;
}

// Frees both tables at exit. Constant-initialised, so it exists before any
// registrar runs.
struct RegistryCleanup {
    constexpr RegistryCleanup() = default;
    ~RegistryCleanup() {
        if (gClassSignatures) {
            gClassSignatures->FreeAll([](void* entry) { delete static_cast<RClassSignature*>(entry); });
            delete gClassSignatures;
            gClassSignatures = nullptr;
        }
        // Frees the buckets, not the records in them, which are the registrars' own static
        // objects.
        delete[] gClassRegistry;
        gClassRegistry = nullptr;
    }
};
constinit RegistryCleanup gRegistryCleanup;

}  // namespace

// ---- RObject -------------------------------------------------------------------------

RObject::~RObject() {
    // By now the object is an RObject, which is tracked.
    if (gDependencyManager) gDependencyManager->Forget(this);
}

void RObject::Changed(std::int32_t what, void* data) {
    if (gDependencyManager) gDependencyManager->Changed(this, what, data);
}

void RObject::Read(RStream&) {}

void RObject::AddDependent(RObject* dependent, void* data) {
    if (gDependencyManager) gDependencyManager->AddDependent(this, dependent, data, kDefaultDependencyPriority);
}

void RObject::RemoveDependencies() {
    if (gDependencyManager) gDependencyManager->RemoveDependencies(this);
}

// ---- The registry --------------------------------------------------------------------

RClassInfo::RClassInfo(const char* name) : name_(name) { name_.ToUpper(); }

RClassSignatureRegistrar::RClassSignatureRegistrar(const char* name, std::uint32_t signature) {
    RegisterClassSignature(name, signature);
}

// Each byte is sign-extended, shifted left by its index modulo 8, and its high half folded into
// the low half before the XOR, so bits pushed past bit 7 still affect the bucket. For "AB", 0x41
// and 0x42 << 1 = 0x84 give 0xC5, bucket 197. The hash depends on case, so callers pass
// upper-cased names.
std::int32_t HashClassName(const char* name) {
    std::uint16_t h = 0;
    for (int i = 0;; ++i) {
        const auto byte = static_cast<std::uint8_t>(name[i]);
        const auto s = static_cast<std::uint16_t>(static_cast<std::int16_t>(static_cast<std::int8_t>(byte)));
        const auto d = static_cast<std::uint16_t>(s << (i % 8));
        const auto shifted = static_cast<std::uint16_t>(static_cast<std::int16_t>(d) >> 8);
        h ^= static_cast<std::uint16_t>(shifted | d);
        if (byte == 0) break;
    }
    return h & 255;
}

// Keeps the pointer itself, so the record must outlive the registry's use. A second record of the
// same name is appended too, but lookups stop at the first.
void RegisterClassInfo(RClassInfo* record) {
    RaiseIfNull(record);
    if (!gClassRegistry) gClassRegistry = new RPtrList[kClassRegistryBuckets];
    gClassRegistry[HashClassName(record->Name().CStr())].Append(record);
}

RObject* NewObjectByClassName(const char* name) {
    RaiseIfNull(name);
    // A longer name cannot have been registered.
    if (!gClassRegistry || std::strlen(name) > kLongestClassName) return nullptr;
    RString31 key(name);
    // Must come before the hash: the records were filed under their upper-cased names.
    key.ToUpper();
    const RPtrList& bucket = gClassRegistry[HashClassName(key.CStr())];
    for (std::int32_t i = 1; i <= bucket.Count(); ++i) {
        const auto* record = static_cast<const RClassInfo*>(bucket.At(i));
        // Different names can share a bucket, so the whole name decides.
        if (!StringsEqual(record->Name(), key)) continue;
        RObject* object = record->NewObject();
        RaiseIfNull(object);
        return object;
    }
    return nullptr;
}

void RegisterClassSignature(const char* name, std::uint32_t signature) {
    if (!name || !*name) RaiseError(kErrEmptyClassName, 0);
    RPtrList& signatures = ClassSignatures();
    for (std::int32_t i = 1; i <= signatures.Count(); ++i) {
        auto* entry = static_cast<RClassSignature*>(signatures.At(i));
        if (entry->signature == signature) {
            entry->name = name;
            return;
        }
    }
    // The unique_ptr frees the entry if setting the name or appending raises a C++ exception; it
    // lets go only once the list holds the pointer.
    auto entry = std::make_unique<RClassSignature>();
    entry->signature = signature;
    entry->name = name;
    signatures.Append(entry.get());
    entry.release();
}

void LookupClassSignature(std::uint32_t signature, RString& name) {
    if (!gClassSignatures) return;
    for (std::int32_t i = 1; i <= gClassSignatures->Count(); ++i) {
        const auto* entry = static_cast<const RClassSignature*>(gClassSignatures->At(i));
        if (entry->signature == signature) {
            name = entry->name;
            return;
        }
    }
}

RObject* NewObjectOfClass(const char* name) {
    RObject* object = NewObjectByClassName(name);
    if (!object) {
        // Cut to what the alert's string holds.
        const std::size_t length = std::strlen(name);
        const auto kept = static_cast<std::int32_t>(
            length < static_cast<std::size_t>(gFailedClassName.Capacity()) ? length : gFailedClassName.Capacity());
        // A name that does not fit is cut, so reporting an unknown class cannot fail on the name's
        // own length.
        gFailedClassName.AssignBytes(name, kept);
        RaiseError(kErrUnknownClass, 0);
    }
    return object;
}

RObject* NewObjectBySignature(std::uint32_t signature) {
    RString31 name;
    LookupClassSignature(signature, name);
    // An empty name can only mean that no entry was found, because RegisterClassSignature refuses
    // empty names.
    if (name.IsEmpty()) RaiseError(kErrUnknownSignature, 0);
    return NewObjectOfClass(name.CStr());
}

RObject* NewObjectBySignatureOrName(std::uint32_t signature, const char* name) {
    if (name && *name) return NewObjectOfClass(name);
    return NewObjectBySignature(signature);
}

// ---- RObjectTable --------------------------------------------------------------------

std::int32_t RObjectTable::Add(RObject* object, bool allowDuplicates, bool* added) {
    const std::int32_t at = list_.IndexOf(object);
    // Positions count from 1, so a result above 0 means the object is already present.
    if (at > 0) {
        if (allowDuplicates) list_.Set(at, object);
        if (added) *added = allowDuplicates;
        return at;
    }
    list_.Append(object);
    if (added) *added = true;
    return list_.Count();
}

// Entries are set to nil rather than removed, because removal would shift later objects and make
// back-references to them point at the wrong ones.
void RObjectTable::Forget(const RObject* object) {
    for (std::int32_t i = 1; i <= list_.Count(); ++i)
        if (list_.At(i) == object) list_.Set(i, nullptr);
}
