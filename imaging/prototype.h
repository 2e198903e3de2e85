// TPrototype: the abstract base of the classes the application keeps one
// prototype object of (the movie kinds), from which every working object is
// made by Clone. It is not registered with the class registry.
//
// Clone, Self, SelfAsPrototype and Release are abstract here: each raises -3
// until a subclass supplies it (Self and Clone may answer the subclass's own
// type). The list holds pointers a subclass keeps; the destructor frees the
// list's storage, not what the pointers name.
#pragma once

#include "core/ptr_list.h"

class TPrototype {
public:
    virtual ~TPrototype();
    TPrototype(const TPrototype&) = delete;
    TPrototype& operator=(const TPrototype&) = delete;

    // A new object of the same kind.
    virtual TPrototype* Clone();
    // The object itself, as its own class.
    virtual TPrototype* Self();
    // The object itself, as a prototype.
    virtual TPrototype* SelfAsPrototype();
    // Gives the object up (a movie deletes itself).
    virtual void Release();

    RPtrList& List() { return list_; }
    const RPtrList& List() const { return list_; }

protected:
    TPrototype() = default;

private:
    RPtrList list_;
};
