// The framework's standard commands. Unless a constructor says otherwise
// their context is the application, and they cannot be undone, cause no
// change and notify nobody.
#pragma once

#include <cstdint>

#include "core/ptr_list.h"
#include "framework/handlers/commands.h"

// Undoes the handler's last command when it is done, else redoes it, then
// flips its done flag and notifies. On a failure the last command is marked
// not done and committed, and the failure goes on.
class RUndoCommand final : public RCommand {
public:
    RUndoCommand(std::int32_t number, RCommandHandler* handler);
    void Perform() override;

private:
    RCommandHandler* target_ = nullptr;
};

// One turn of the main loop; repeating at priority 95, never freed.
class REventLoopCommand final : public RCommand {
public:
    static constexpr std::int32_t kPriority = 95;
    explicit REventLoopCommand(std::int32_t number);
    void Perform() override;
};

// Nothing while the application is modal; else sets the quitting flag and
// closes everything, clearing the flag again on a failure.
class RQuitCommand final : public RCommand {
public:
    explicit RQuitCommand(std::int32_t number) : RCommand(number, nullptr, false, false, nullptr) {}
    void Perform() override;
};

class RAboutCommand final : public RCommand {
public:
    explicit RAboutCommand(std::int32_t number) : RCommand(number, nullptr, false, false, nullptr) {}
    void Perform() override;
};

class RNewDocumentCommand final : public RCommand {
public:
    explicit RNewDocumentCommand(std::int32_t number) : RCommand(number, nullptr, false, false, nullptr) {}
    void Perform() override;
};

class RWindowMenuCommand final : public RCommand {
public:
    explicit RWindowMenuCommand(std::int32_t number) : RCommand(number, nullptr, false, false, nullptr) {}
    void Perform() override;
};

// A command about a list of file specifications. It keeps its own copies,
// made through the platform's file factory, so the caller keeps its list and
// its specifications whatever becomes of the command; the copies still in the
// list when the command goes are deleted with it.
class RFileListCommand : public RCommand {
public:
    RFileListCommand(std::int32_t number, const RPtrList* files);
    ~RFileListCommand() override;
    RFileListCommand(const RFileListCommand&) = delete;
    RFileListCommand& operator=(const RFileListCommand&) = delete;

    void Perform() override {}
    // The command's own list of RFile copies.
    RPtrList& Files() { return files_; }

private:
    RPtrList files_;
};

// Opens the listed files as documents of the file type; whoever opens them
// takes the specifications it keeps out of the list.
class ROpenDocumentsCommand final : public RFileListCommand {
public:
    ROpenDocumentsCommand(std::int32_t number, const RPtrList* files, std::uint32_t fileType)
        : RFileListCommand(number, files), fileType_(fileType) {}
    void Perform() override;
    std::uint32_t FileType() const { return fileType_; }

private:
    std::uint32_t fileType_ = 0;
};

// Closes the start-up dialog (number 0).
class RDismissStartupCommand final : public RCommand {
public:
    RDismissStartupCommand() : RCommand(0, nullptr, false, false, nullptr) {}
    void Perform() override;
};
