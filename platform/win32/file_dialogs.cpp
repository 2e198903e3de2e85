// The filter text of the file dialogs, built in a growable string (the
// dialog gets a copy of its exact length, so no entry can pass its end).

#include "platform/win32/file_dialogs.h"

#include "core/failure_frames.h"
#include "core/resource_file.h"
#include "core/rstring.h"
#include "framework/platform/file_types.h"

namespace {

std::string CleanName(const RString& name) {
    std::string text(name.CStr(), static_cast<std::size_t>(name.Length()));
    for (char& c : text)
        if (c == '|' || c == '\0') c = ' ';
    return text;
}

// "*.ext" for each extension of the type, joined by ";".
void AppendPatterns(const RFileType& type, std::string& patterns) {
    for (std::int32_t i = 1; i <= type.ExtensionCount(); ++i) {
        char text[4];
        ExtensionCodeToText(type.ExtensionAt(i), text);
        if (!text[0]) continue;
        if (!patterns.empty()) patterns += ';';
        patterns += "*.";
        patterns += text;
    }
}

void AppendEntry(std::string& out, const std::string& name, std::string patterns) {
    if (patterns.empty()) patterns = "*.*";
    out += name;
    out += " (";
    out += patterns;
    out += ')';
    out += '\0';
    out += patterns;
    out += '\0';
}

}  // namespace

RFileFilter BuildFileFilter(const RFileTypeList& types, bool open) {
    RFileFilter filter;
    if (!types.AllSameKind()) {
        for (std::int32_t k = 1; k <= RegisteredFileKindCount(); ++k) {
            RFourCharCode kind;
            RString255 name;
            if (!RegisteredFileKindAt(k, kind, name)) continue;
            std::string patterns;
            bool any = false;
            for (std::int32_t i = 1; i <= types.Count(); ++i) {
                const RFileType* type = types.At(i);
                if (!type || type->Kind() != kind.code) continue;
                any = true;
                AppendPatterns(*type, patterns);
            }
            if (!any) continue;
            AppendEntry(filter.text, CleanName(name), patterns);
            filter.kinds.push_back(kind.code);
        }
    }
    for (std::int32_t i = 1; i <= types.Count(); ++i) {
        const RFileType* type = types.At(i);
        if (!type) continue;
        RString31 name;
        type->GetName(name);
        std::string patterns;
        AppendPatterns(*type, patterns);
        AppendEntry(filter.text, CleanName(name), patterns);
        ++filter.typeEntries;
    }
    if (open) {
        RString255 name;
        RGuarded([&] { FetchListString(name, kAllFilesListId, 1); }, [](RFailureFrame&) {});
        AppendEntry(filter.text, CleanName(name), "*.*");
        filter.allFiles = true;
    }
    filter.text += '\0';
    return filter;
}

std::int32_t FilterIndexFor(const RFileFilter& filter, const RFileTypeList& types, RFourCharCode type) {
    for (std::size_t i = 0; i < filter.kinds.size(); ++i)
        if (filter.kinds[i] == type.code) return static_cast<std::int32_t>(i) + 1;
    std::int32_t position = 1;
    for (std::int32_t i = 1; i <= types.Count(); ++i)
        if (types.At(i) && types.At(i)->GetType() == type) {
            position = i;
            break;
        }
    return position + static_cast<std::int32_t>(filter.kinds.size());
}

RFourCharCode TypeForFilterIndex(const RFileFilter& filter, const RFileTypeList& types, std::int32_t index) {
    const auto kindEntries = static_cast<std::int32_t>(filter.kinds.size());
    if (index >= 1 && index <= kindEntries) return RFourCharCode(filter.kinds[static_cast<std::size_t>(index - 1)]);
    const std::int32_t typeIndex = index - kindEntries;
    if (typeIndex >= 1 && typeIndex <= filter.typeEntries && types.At(typeIndex)) return types.At(typeIndex)->GetType();
    if (filter.allFiles && typeIndex == filter.typeEntries + 1) return RFourCharCode(kAnyFileTypeCode);
    return RFourCharCode();
}
