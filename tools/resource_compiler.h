// The resource compiler: readable UTF-8 sources in, a Macintosh resource map out.
//
// Use:
//     rescomp::RResourceCompiler compiler;
//     compiler.AddStandardTemplates();                 // the templates of resources/templates.rdef
//     compiler.AddSource(text, "test.rdef");           // or AddSourceFile(path); any order
//     std::vector<std::uint8_t> map = compiler.CompileMap();
//
// Sources declare templates (`type 'STR#' { ... }`) and resources
// (`resource 'STR#' 128 { ... }`); resources/README.md describes the syntax.
// Every mistake in a source raises RSourceError naming the file and the line;
// nothing is written for a source with errors.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tools/resource_map.h"
#include "tools/resource_syntax.h"

namespace rescomp {

class REncodeContext;
class REncoder;

// A class of object streams with its base classes' fields merged in.
struct RClassLayout {
    const RClassTemplate* source = nullptr;
    std::uint32_t signature = 0;
    std::vector<RField> fields;
    std::size_t derivedAt = 0;  // where a derived class's own fields go in
};

// A typed encoder: turns the value given for an `encoded` field into bytes.
// It appends to `out` and reports mistakes with context.Fail(value, ...).
using REncoderFn =
    std::function<void(REncodeContext& context, const RValue& value, std::vector<std::uint8_t>& out)>;

class RResourceCompiler {
  public:
    RResourceCompiler();
    ~RResourceCompiler();
    RResourceCompiler(const RResourceCompiler&) = delete;
    RResourceCompiler& operator=(const RResourceCompiler&) = delete;

    // Parses a source. Templates and resources may come in any order and any
    // number of sources; they meet in Compile.
    void AddSource(std::string_view text, const std::string& fileName);
    void AddSourceFile(const std::string& path);
    // The project's templates (resources/templates.rdef, built into the library).
    void AddStandardTemplates();

    // Registers the encoder that template fields `encoded <name> field;` use.
    void AddEncoder(const std::string& name, REncoderFn encoder);
    // The compiler's own encoders (char_map, standard_encoders.cpp; object,
    // object_encoder.cpp); the constructor adds them.
    void AddStandardEncoders();

    // Encodes every resource with its type's template.
    std::vector<RResourceEntry> Compile() const;
    // Compile, then lay the resources out as a map (WriteResourceMap).
    std::vector<std::uint8_t> CompileMap() const;

    // The files that the sources included through `file` fields in the last
    // Compile (for the build's dependency file).
    const std::vector<std::string>& IncludedFiles() const { return included_; }

  private:
    friend class REncoder;
    struct Sources;
    std::unique_ptr<Sources> sources_;
    std::map<std::string, REncoderFn> encoders_;
    mutable std::vector<std::string> included_;
};

// What an encoder may ask while it encodes one value.
class REncodeContext {
  public:
    // Raises RSourceError at the value's place.
    [[noreturn]] void Fail(const RValue& value, const std::string& message) const;
    // The integer a value stands for (an expression without symbols of its own).
    std::int64_t Integer(const RValue& value) const;
    // Encodes a value with the fields of a template (for encoders that embed
    // resources of other types, such as a view inside a view list).
    void EncodeWithTemplate(std::uint32_t type, const RValue& value, std::vector<std::uint8_t>& out);
    // The class template of that name, or of that signature; nil when none.
    const RClassLayout* FindClass(const std::string& name) const;
    const RClassLayout* FindClassBySignature(std::uint32_t signature) const;
    // Encodes a record value with a field list (a class's body).
    void EncodeFields(const std::vector<RField>& fields, const RValue& value, const std::string& owner,
                      std::vector<std::uint8_t>& out);

  private:
    friend class REncoder;
    explicit REncodeContext(REncoder& encoder) : encoder_(encoder) {}
    REncoder& encoder_;
};

// Compiles the standard templates and one source text into a map: the short
// way for tests that need a small resource file.
std::vector<std::uint8_t> CompileResourceText(std::string_view text,
                                              const std::string& fileName = "test.rdef");

}  // namespace rescomp
