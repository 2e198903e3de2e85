/*
 * Gives tokens their text and codes, and frees the elements of arrays. SetText keeps a
 * NUL-terminated copy; operators and comments then pass that text, or its key, to LookupOperator,
 * and GetCode answers the stored result.
 */
#include "formats/illustrator/ai_tokens.h"

#include <cstring>
#include <utility>

#include "core/failure_frames.h"
#include "formats/illustrator/ai_operators.h"

namespace {

// Deletes through the virtual destructor, so a nested array frees its own elements in turn.
void DeleteToken(void* token) { delete static_cast<TAIToken*>(token); }

}  // namespace

void TAIToken::SetText(const char*) { RaiseAbstractCall(); }

std::uint32_t TAIArrayEndToken::GetCode() const { return kAIOp_ArrayEnd; }

TAIArrayToken::~TAIArrayToken() { FreeAll(); }

void TAIArrayToken::FreeAll() { elements_.FreeAll(DeleteToken); }

TAITextToken::TAITextToken() : text_(1) {
    const char nul = 0;
    text_.Append(&nul);
}

void TAITextToken::SetText(const char* text) {
    const std::int32_t n = static_cast<std::int32_t>(std::strlen(text)) + 1;
    RArray bytes(1);
    // One InsertRange would need a source array; the text is short.
    for (std::int32_t i = 0; i < n; ++i) bytes.Append(text + i);
    // Built aside and moved in last, so the source may point into this token's own bytes.
    text_ = std::move(bytes);
}

void TAITextToken::TakeText(RArray&& bytes) { text_ = std::move(bytes); }

const char* TAITextToken::Text() const {
    // Reached after TakeText was given an empty array: there is no NUL to point at.
    if (text_.Count() == 0) RaiseError(kErrGeneral, 0);
    return static_cast<const char*>(text_.Data());
}

void TAIOperatorToken::SetText(const char* text) {
    TAITextToken::SetText(text);
    code_ = LookupOperator(Text());
}

void TAICommentToken::SetText(const char* text) {
    TAITextToken::SetText(text);
    const char* colon = std::strchr(text, ':');
    if (!colon) {
        code_ = LookupOperator(text);
        return;
    }
    // Keys are short: a key longer than every name in the table has no code.
    constexpr std::size_t kLongestKey = 63;
    // For "%BoundingBox: 0 0 9 9" n is 12 and the key is "%BoundingBox", without the colon.
    const std::size_t n = static_cast<std::size_t>(colon - text);
    if (n > kLongestKey) {
        code_ = kAIOp_None;
        return;
    }
    char key[kLongestKey + 1];
    std::memcpy(key, text, n);
    key[n] = 0;
    code_ = LookupOperator(key);
}
