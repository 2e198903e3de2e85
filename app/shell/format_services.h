// The program's services behind the formats' slots (formats/seams.h): files,
// file-type lists, the progress of a file, the filter libraries' folder and
// its listing, and the program's name, each over the framework's own.
#pragma once

#include <cstdint>

#include "formats/seams.h"

class RFile;
class RFileTypeList;

// A framework file as the formats see it. Files here carry no creator: the
// type comes from the extension through the registered types.
class RShellFormatFile final : public TFormatFile {
public:
    explicit RShellFormatFile(RFile& file) : file_(file) {}
    std::uint32_t GetFileType() const override;
    std::uint32_t GetCreator() const override { return 0; }
    void GetFullPath(RString& path) const override;
    std::int32_t GetFileSize() const override;
    RStream* OpenStream(std::int32_t bufferSize, std::int32_t access) override;
    void CloseStream() override;
    RStream* GetStream() const override;
    void Create() override;

private:
    RFile& file_;
};

// A framework file-type list as the formats fill it.
class RShellTypeList final : public TFormatTypeList {
public:
    explicit RShellTypeList(RFileTypeList& list) : list_(list) {}
    void Append(std::uint32_t type, const std::vector<std::uint32_t>& extensions, const RString& name) override;
    bool Holds(std::uint32_t type) const override;
    std::uint32_t TypeForExtension(std::uint32_t extensionCode) const override;

private:
    RFileTypeList& list_;
};

// Installs the services in the formats' slots; Remove puts back what was
// there. Each is idempotent.
void InstallFormatServices();
void RemoveFormatServices();
