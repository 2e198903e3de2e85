// The text form of transforms: "[]", "[tx,ty]" or three rows "[a,b,c]",
// each line ended by CR LF, written and read through the stream tokenizer.
// The buffer forms serve callers that hold the text in memory.
#pragma once

#include <cstddef>

#include "drawing/geom/transform_store.h"

// Writes the text form into buffer (NUL-terminated when capacity > 0, cut
// short when it does not fit) and answers its full length.
std::size_t FormatTransformText(const TransformHandle& transform, char* buffer, std::size_t capacity);
// Replaces the transform by the one at the start of text and answers the
// characters consumed. Raises as TransformHandle::Read does.
std::size_t ParseTransformText(TransformHandle& transform, const char* text, std::size_t length);
