// What a change of a named definition means to the open documents: every
// component using it in every editing view brought up to date, and the
// palettes that show definitions refreshed.
#pragma once

class NamedDef;
class ViewTransform;
struct PaintColor;

// For every editing view: every component of its document (groups entered)
// that uses the item gets the item's UpdateUser; a view where any did has
// its document marked modified. Answers how many components were updated.
int UpdateDefinitionUsers(NamedDef& item);
// UpdateDefinitionUsers, then the paint palette's previews and the gradient
// palette are refreshed.
void DefinitionChanged(NamedDef& item);
// For every editing view, every component (groups entered) takes the
// colour's current value (GraphComp::RefreshColor).
void RefreshColorEverywhere(const PaintColor& color);
