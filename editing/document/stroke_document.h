// Opening a stroke definition for editing: the application makes a new
// document of kind 900 from the pending definition (seam::NewStrokeDocument),
// whose first page shows the definition's document (DocInfo's stroke
// constructor, doc_info.h).
#pragma once

class DocInfo;
class StrkDefComp;

// The definition the application's kind-900 document is made from; the
// factory takes it (and clears this) when it makes the document.
extern StrkDefComp* gPendingStrokeDefinition;

// The definition (owned from here on) becomes pending, the application's
// new document is asked for, the tool box's current tool (or its Null tool)
// is reactivated, and the new document's DocInfo answered. Nil for a nil
// definition; a definition no document took is deleted and nil answered.
DocInfo* EditStrokeDefinition(StrkDefComp* definition);
