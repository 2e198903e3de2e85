// The Flexbone stroke of the editor's current attributes, as the stroke
// library, the quick strokes and the stroke slider set it.
#pragma once

// Makes the named definition (from that stroke file, nil: the library's)
// the current attributes' Flexbone stroke; nil or empty removes it. A new
// definition gives stroke kind "other" and its width, anything else stroke
// kind colour.
void SetCurrentStroke(const char* name, const char* fileName);
// As SetCurrentStroke without a file name; a missing stroke is replaced by
// "s1" (nothing changes when that is missing too), and said so the first
// two times a run. With a definition: stroke kind colour; a width not zero
// becomes the definition's; the current width becomes the definition's.
// setDefinitionPaint gives the definition itself fill and stroke kinds
// "other".
void SetCurrentStrokeOrDefault(const char* name, bool setDefinitionPaint, double width);
// How many times a missing stroke was reported this run (the first two
// times say something).
extern int gMissingStrokeNotices;
