// The tokens of the Illustrator reader: what the scanner cuts a file into and
// what the reader keeps on its operand stack.
//
//   class              written as           operand  mark  string or mark  kind  code
//   TAIMarkToken       [                    yes      yes   yes             0     0
//   TAIArrayEndToken   ]                    no       no    no              0     2
//   TAIArrayToken      (made by ])          yes      no    no              2     0
//   TAINumberToken     a number             yes      no    no              1     0
//   TAIStringToken     (text)               yes      no    yes             3     0
//   TAINameToken       /word                yes      no    no              4     0
//   TAIOperatorToken   any other word       no       no    no              0     looked up
//   TAICommentToken    % and the line       no       no    no              0     of the key before ":"
//
// Whoever holds a token last deletes it: the operand stack, an array (its
// elements), or the run loop after executing it.
#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/ptr_list.h"

// Kinds answered by GetKind.
inline constexpr std::int32_t kAIKindNone = 0;
inline constexpr std::int32_t kAIKindNumber = 1;
inline constexpr std::int32_t kAIKindArray = 2;
inline constexpr std::int32_t kAIKindString = 3;
inline constexpr std::int32_t kAIKindName = 4;

class TAIToken {
public:
    TAIToken() = default;
    TAIToken(const TAIToken&) = delete;
    TAIToken& operator=(const TAIToken&) = delete;

    // The operations keep this order.
    virtual ~TAIToken() = default;
    // The looked-up code of an operator or comment, 2 for "]", else 0.
    virtual std::uint32_t GetCode() const { return 0; }
    virtual bool IsMark() const { return false; }
    // Pushed on the operand stack rather than executed.
    virtual bool IsOperand() const { return false; }
    virtual bool IsStringOrMark() const { return false; }
    virtual std::int32_t GetKind() const { return kAIKindNone; }
    // Text tokens only; the others raise -3.
    virtual void SetText(const char* text);
};

class TAIMarkToken final : public TAIToken {
public:
    bool IsMark() const override { return true; }
    bool IsOperand() const override { return true; }
    bool IsStringOrMark() const override { return true; }
};

class TAIArrayEndToken final : public TAIToken {
public:
    std::uint32_t GetCode() const override;
};

// Owns its elements, kept in the order they were popped from the operand
// stack: element 1 is the last one written in the file.
class TAIArrayToken final : public TAIToken {
public:
    ~TAIArrayToken() override;

    bool IsOperand() const override { return true; }
    std::int32_t GetKind() const override { return kAIKindArray; }

    // Takes the token; -108 leaves it with the caller.
    void Append(TAIToken* token) { elements_.Append(token); }
    std::int32_t Count() const { return elements_.Count(); }
    // 1-based; nil outside 1..count.
    TAIToken* At(std::int32_t i) const { return static_cast<TAIToken*>(elements_.At(i)); }
    void FreeAll();

private:
    RPtrList elements_;
};

class TAINumberToken final : public TAIToken {
public:
    explicit TAINumberToken(double value = 0.0) : value_(value) {}

    bool IsOperand() const override { return true; }
    std::int32_t GetKind() const override { return kAIKindNumber; }

    double Value() const { return value_; }
    void SetValue(double value) { value_ = value; }

private:
    double value_ = 0.0;
};

// The text of strings, names, operators and comments: bytes and a closing
// NUL in a byte array (a new token holds just the NUL).
class TAITextToken : public TAIToken {
public:
    TAITextToken();

    // Replaces the whole text.
    void SetText(const char* text) override;
    // Takes the bytes, which must end with a NUL (a string may hold more).
    void TakeText(RArray&& bytes);
    // The characters, NUL-terminated; -1 when the array is empty.
    const char* Text() const;
    // Bytes before the closing NUL.
    std::int32_t Length() const { return text_.Count() > 0 ? text_.Count() - 1 : 0; }

private:
    RArray text_;
};

class TAIStringToken final : public TAITextToken {
public:
    bool IsOperand() const override { return true; }
    bool IsStringOrMark() const override { return true; }
    std::int32_t GetKind() const override { return kAIKindString; }
};

class TAINameToken final : public TAITextToken {
public:
    bool IsOperand() const override { return true; }
    std::int32_t GetKind() const override { return kAIKindName; }
};

class TAIOperatorToken final : public TAITextToken {
public:
    std::uint32_t GetCode() const override { return code_; }
    // Stores the text and looks its code up.
    void SetText(const char* text) override;

private:
    std::uint32_t code_ = 0;
};

class TAICommentToken final : public TAITextToken {
public:
    std::uint32_t GetCode() const override { return code_; }
    // Stores the whole line (without its first "%"); the code is that of the
    // part before the first ":", or of the whole line without one.
    void SetText(const char* text) override;

private:
    std::uint32_t code_ = 0;
};
