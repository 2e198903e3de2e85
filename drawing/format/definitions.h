// The definitions a document's components use, written once each ahead of
// the components (the LOCALDEF section), and the stores behind the names that
// object headers carry.
//
// The store resolver is installed from program start: a header's gradient,
// pattern and stroke names are looked up in gGradientStore, gPatternStore and
// gStrokeStore for the current editing view's document. Anonymous gradients
// (read inline with an object, or made from an old file's two-colour fill)
// belong to no store: the resolver keeps them until FreeAnonymousGradients.
#pragma once

#include <cstdint>
#include <memory>

#include "drawing/model/named_store.h"

class GraphComp;
class PatDef;
class RStream;
class StrkDefComp;

// Clears the written marks of the three stores, then writes each definition
// the chain's components use (entering groups and stroke definitions' art)
// that is not yet written, and ".".
RStream& WriteListDefinitions(RStream& stream, GraphComp* first, DocumentId document);
// Reads "+Grad", "+Pat" and "+StrkDef" entries into the stores as the
// document's definitions (the word is ignored). A keyword other than those,
// or an entry that cannot be read, fails the read (-1) after the alert
// "error": its body cannot be skipped, and reading on would misread it.
RStream& ReadDefinitionLibrary(RStream& stream, std::int32_t ignored, DocumentId document);

// Keeps an anonymous gradient (nil is passed through); answers it.
GradDef* KeepAnonymousGradient(std::unique_ptr<GradDef> gradient);
// Keeps a pattern definition that belongs to no store (nil is passed
// through); answers it.
PatDef* KeepStorelessPattern(std::unique_ptr<PatDef> pattern);
// A pattern definition read with an object: the store's pattern of its name
// for the current editing view's document when there is one (the copy read is
// deleted), else the copy, kept.
PatDef* ResolveReadPattern(std::unique_ptr<PatDef> pattern);
// Deletes every gradient and pattern kept (when no component uses them any
// more).
void FreeAnonymousGradients();

// The stroke definition of that name: first the one in the store for the
// current editing view's document (with a path, only one that came from that
// file; a definition of the name from another file makes the name clash and
// "_" is put in front of it while that finds one); then the stroke file,
// through seam::LoadStrokeFromFileSlot. Nil when neither has it.
StrkDefComp* LoadStrokeFile(StrokeStore& store, const char* name, const char* path);

namespace seam {
// Loads a stroke from its file: the name, the path or nil, and the definition
// of that name from another file (nil when none clashed).
using LoadStrokeFromFileFn = StrkDefComp* (*)(StrokeStore& store, const char* name, const char* path,
                                              StrkDefComp* clashing);
extern LoadStrokeFromFileFn LoadStrokeFromFileSlot;
}  // namespace seam
