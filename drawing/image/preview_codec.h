// The preview image codec: a 24-bit image written as a preview block, either
// a plain BMP file ("BM", the BMP file header and bottom-up rows padded to 4
// bytes) or a text block ("EM", a line "w h", then the rows, 3 x w bytes
// each, as one "%ALcode:" stream). The editing view's rasterizing writes the
// previews of stroke files with it; the stroke library reads them back.
//
// "%ALcode:" stream: a line "%ALcode: <count>", the bytes in groups of three
// as four letters of 6 bits each (most significant first) from kALAlphabet,
// 17 groups a line, a final group "*k" carrying the last k (0-2) bytes padded
// with zeros, and a line "%sum: <Checksum16 of all bytes>".
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class RStream;
class xBmp;
struct xDib;

// Letter v (0-63) is kALAlphabet[v].
inline constexpr char kALAlphabet[] = "0123456789()ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// The largest preview the reader accepts: at most kMaxPreviewSide pixels on
// a side and kMaxPreviewBytes bytes of pixels (3 a pixel), so that 3 x w x h
// and every row offset fit 32 bits with room to spare.
inline constexpr std::int32_t kMaxPreviewSide = 32767;
inline constexpr std::int64_t kMaxPreviewBytes = std::int64_t{1} << 26;

// ALwrite flags.
inline constexpr std::uint32_t kALStart = 1;  // the first chunk: resets the state, writes the header line
inline constexpr std::uint32_t kALEnd = 2;    // the last chunk: the final group and the "%sum:" line

// Writes one chunk of a stream; answers the bytes consumed, or -1 (nothing
// done) when the stream reports an error or count is negative. With kALStart
// count is the stream's total (the header's number) and firstChunk the bytes
// taken from `bytes`; otherwise count bytes are taken. A chunk size of 0 or
// less alerts "Failure occur!!!" and raises 0. Up to two bytes of an
// incomplete group wait for the next chunk; the state is program-wide, so
// one stream is written at a time, from its kALStart call to its kALEnd one.
std::int32_t ALwrite(RStream& stream, const std::uint8_t* bytes, std::int32_t count, std::uint32_t flags,
                     std::int32_t firstChunk);
// Reads a whole stream into `bytes` (cleared first) and answers its length;
// -1 with `bytes` empty when the first word is not "%ALcode:" (the stream is
// left after the word) or the stream reports an error. Blanks may stand
// anywhere between letters. A letter outside the alphabet or a missing
// "%sum:" line alerts "Failure occur!!!" and raises 0 (a "%sum:" without a
// number raises the tokenizer's 17001); a checksum that differs alerts
// "ALread checksum error" and keeps the bytes.
std::int32_t ALread(RStream& stream, std::vector<std::uint8_t>& bytes);
// "0"-"9" 0-9, "(" 10, ")" 11, "A"-"Z" 12-37, "a"-"z" 38-63; any other
// character alerts "Failure occur!!!" and raises 0.
std::int32_t DecodeALLetter(char letter);

// Writes a preview block of the bitmap (reduced in place first by the factor
// when it is 2 or more: the block is width / reduction by height /
// reduction, from the bitmap's top-left part). Nothing is written when the
// stream reports an error, the bitmap is nil or has no pixels, or the reduced
// size is empty. Bitmaps of 1 or 2 bytes a pixel are written through their
// colours, 3 bytes each.
void WritePreviewImage(xBmp* bitmap, RStream& stream, std::int32_t reduction, bool bmpForm);
// Reads a preview block: a new 24-bit bitmap, or nil for another block kind,
// a BMP bit count other than 24, a width or height outside 1 to
// kMaxPreviewSide or more than kMaxPreviewBytes of pixels, BMP rows missing
// from the stream, or a text block whose stream cannot be read. A text block
// that decodes fewer bytes than its rows need leaves the missing pixels white.
std::unique_ptr<xDib> ReadPreviewImage(RStream& stream);
