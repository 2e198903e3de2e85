// The error codes the program raises, one name each, with what they mean.
//
// A code that several situations share has one name and every meaning beside
// it. Every code that code raises or tests expect joins this header under its
// subsystem, and the error texts (resources/errors.rdef) give it a range when
// the user may see it. Codes above 0 are the program's own; codes below 0
// keep the operating-system style the stored files and texts rely on.
#pragma once

#include <cstdint>

// ---- General (every subsystem).

// A silent failure: the user has been told already (the drawing layer's
// "Failure occur!!!", see FailureOccurred in drawing/seams.h), or there is
// nothing to tell. With the message kCancelMessage it is the user's cancel.
inline constexpr std::int16_t kErrSilent = 0;
// An internal limit reached or malformed data: a file, resource or text that
// does not parse, a count or size out of range, an item that was looked up
// and is not there (a transform record, an error text), a call in the wrong
// state (a cooperative thread not ready, the application thread suspended,
// killed or added twice), a bad argument (an empty or overlong path, a flat
// colour calibration).
inline constexpr std::int16_t kErrGeneral = -1;
// A memory block the allocator did not hand out, or freed already.
inline constexpr std::int16_t kErrBadBlock = -2;
// An abstract operation was called.
inline constexpr std::int16_t kErrAbstractCall = -3;
// A processor exception turned into a failure (its alert texts exist; no code
// raises it yet).
inline constexpr std::int16_t kErrProcessorException = -4;
// A nil pointer where an object was needed (RaiseIfNull).
inline constexpr std::int16_t kErrNilPointer = -5;
// The stack of a cooperative thread is smaller than the least allowed.
inline constexpr std::int16_t kErrStackTooSmall = -6;
// A text too long for its buffer (strings, file names, length-prefixed
// copies); unbalanced failure frames; a stray character in a decimal
// fixed-point text.
inline constexpr std::int16_t kErrTooLong = -7;
// A list or array index out of range.
inline constexpr std::int16_t kErrIndexRange = -8;
// An input/output error (a file that cannot be read, written, sized or
// renamed over the old one); malformed tagged text (a missing brace or comma).
inline constexpr std::int16_t kErrIO = -36;
// The data ended too early: inside the length of a tagged blob, inside a
// token or before a component list's closing mark.
inline constexpr std::int16_t kErrEndOfData = -39;
// A file that does not exist.
inline constexpr std::int16_t kErrFileNotFound = -43;
// A parameter out of its range (an image asked for a depth or size it
// cannot have).
inline constexpr std::int16_t kErrBadParameter = -50;
// Out of memory; also a size whose byte count does not fit the allocator, or
// a thread stack larger than the largest allowed.
inline constexpr std::int16_t kErrNoMemory = -108;

// ---- Core: fixed point, streams, the class registry, threads.

// A fixed-point result out of range (-32,768 to 32,767.99998).
inline constexpr std::int16_t kErrFixedOverflow = 32000;
// No digit where a number is required.
inline constexpr std::int16_t kErrNoDigit = 17001;
// A seek or an unread out of the stream's range.
inline constexpr std::int16_t kErrSeekRange = 17002;
// A read past the end of a file (a memory stream cuts such a read short).
inline constexpr std::int16_t kErrReadPastEnd = 17003;
// A stream not open for the operation (reading, writing, sizing).
inline constexpr std::int16_t kErrNotOpen = 17004;
// No class registered under that name.
inline constexpr std::int16_t kErrUnknownClass = -30011;
// No class registered under that signature.
inline constexpr std::int16_t kErrUnknownSignature = -30012;
// A class registered with an empty name.
inline constexpr std::int16_t kErrEmptyClassName = -32768;
// A cooperative thread was killed (raised inside it, with the kill message).
inline constexpr std::int16_t kErrThreadKilled = 1638;

// ---- Ports and images.

// An operation or mode the port or image does not support (an image without
// a colour table asked for an index colour).
inline constexpr std::int16_t kErrUnsupported = -30010;

// ---- Image module: what a format module reports, raised by the host as it is
// (with the message of alert 6301, which shows the number).

// A format module's read of its file failed.
inline constexpr std::int16_t kErrFormatReadFailed = -19;
// A format module's write of its file failed.
inline constexpr std::int16_t kErrFormatWriteFailed = -20;
// Fewer bytes written than asked: the disk is full.
inline constexpr std::int16_t kErrDiskFull = -34;
// A format module stopped: the user asked it to (its abort test answered
// true) or cancelled its dialog. Any positive result is a module's own
// message, shown already.
inline constexpr std::int16_t kErrFormatStopped = 1;
// Bad parameters given to a plug-in, or a selector it does not handle.
inline constexpr std::int16_t kErrPlugInBadParameters = -30500;

// ---- The application framework and its platform.

// An icon or picture resource that is missing.
inline constexpr std::int16_t kErrMissingImageResource = -20023;
// A file that may not be opened with the permission asked for.
inline constexpr std::int16_t kErrPermissionRefused = -45;
// The start stops for lack of memory: the shell's memory status 34, 35 and 36.
inline constexpr std::int16_t kErrStartLowMemory = -30003;
inline constexpr std::int16_t kErrStartVeryLowMemory = -30004;
inline constexpr std::int16_t kErrStartNoMemory = -30005;
// No document can be made for the file, or the application refuses to open it.
inline constexpr std::int16_t kErrUnsupportedFormat = -30009;
// View resources that include one another deeper than the view loader reads
// (an include chain that comes back to itself).
inline constexpr std::int16_t kErrViewNestingTooDeep = -30014;
// A network path (two backslashes, a server, a share): no drive of the system reaches it.
inline constexpr std::int16_t kErrNetworkPath = -30013;
// The platform's disk-space query failed (the file's sector counts).
inline constexpr std::int16_t kErrDiskQuery = -5;
// A colour chooser's View resource without its colour model pop-up.
inline constexpr std::int16_t kErrNoColorModelPopup = -192;

// Documents and their files.
// The type of a file to open cannot be told.
inline constexpr std::int16_t kErrUnknownFileType = -30001;
// The file a document reverts to no longer exists.
inline constexpr std::int16_t kErrRevertFileGone = -30006;
// The state of a document's file asks the user before a save or a revert.
inline constexpr std::int16_t kErrFileState = -30007;
// The file chosen for a save belongs to another open document.
inline constexpr std::int16_t kErrFileOfOtherDocument = -30008;

// Later codes join the group of the subsystem that raises them, or start a
// group of their own here.
