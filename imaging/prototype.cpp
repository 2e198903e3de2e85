/*
 * Supplies bodies that only raise, so a subclass has to override each operation its callers use.
 */
#include "imaging/prototype.h"

#include "core/failure_frames.h"

TPrototype::~TPrototype() = default;

TPrototype* TPrototype::Clone() { RaiseAbstractCall(); }
TPrototype* TPrototype::Self() { RaiseAbstractCall(); }
TPrototype* TPrototype::SelfAsPrototype() { RaiseAbstractCall(); }
void TPrototype::Release() { RaiseAbstractCall(); }
