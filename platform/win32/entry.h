// The program's entry: WinMain, the entry a Linux main calls, and the
// splitting of the Windows command line.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/winapi/winapi.h"

class RFile;

// Checks the Windows version, takes the command line's documents, makes the
// application (seam::CreateApplication) and runs it. Answers 0. A failure
// raised here reaches the caller's frame (WinMainFromArgs opens it).
int WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand);

// What a main calls: opens the display (without one the program says so and
// answers 2), makes the Windows command line of the arguments, installs the
// Win32 services and runs WinMain inside the outermost failure frame.
// Answers the exit code.
int WinMainFromArgs(int argc, char** argv);

// The names of a Windows command line, by Windows' rules: white space
// separates names outside quotes, quotes are removed, "" inside quotes is a
// quote, backslashes are literal except before a quote (2n + 1 of them make n
// and a literal quote, 2n make n and a quote that opens or closes). Empty
// names are left out.
std::vector<std::string> SplitCommandLine(const char* commandLine);
// The command line of these arguments: each quoted when it holds white space
// or a quote (or is empty), so that SplitCommandLine gives them back.
std::string BuildCommandLine(int count, const char* const* arguments);

// The files of the names after the first, which the first
// FetchEvent queues as dropped files are; handed over once.
std::vector<std::unique_ptr<RFile>> TakeLeftoverCommandLineFiles();
