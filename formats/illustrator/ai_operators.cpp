/*
 * Turns an operator word into the numeric code that the reader's handlers switch on. The words
 * live in one constant table, and a small index groups its rows by the byte sum of their names.
 * The first lookup builds that index, and later ones reuse it. A lookup hashes the word, walks the
 * one bucket with that hash and compares the spelling of each row there until one matches.
 */
#include "formats/illustrator/ai_operators.h"

#include <cstring>

// Its members have constant initialisers, so it is ready before any run-time static initialiser
// and starts with built_ false.
TAIOperatorTable gAIOperatorTable;

// Row i holds code i + 3, from m at row 0 to %Trailer at row 161, though Lookup returns the row's
// own code and does not depend on this. kAIOperatorCount must equal the number of rows: a surplus
// row does not compile, and a missing one leaves a null name that Hash would read through.
const TAIOperatorEntry TAIOperatorTable::kEntries[kAIOperatorCount] = {
    // path construction
    {"m", kAIOp_m},
    {"l", kAIOp_l},
    {"L", kAIOp_L},
    {"c", kAIOp_c},
    {"C", kAIOp_C},
    {"v", kAIOp_v},
    {"V", kAIOp_V},
    {"y", kAIOp_y},
    {"Y", kAIOp_Y},
    {"h", kAIOp_h},
    {"H", kAIOp_H},
    {"closepath", kAIOp_closepath},
    {"newpath", kAIOp_newpath},
    // painting
    {"n", kAIOp_n},
    {"N", kAIOp_N},
    {"f", kAIOp_f},
    {"F", kAIOp_F},
    {"s", kAIOp_s},
    {"S", kAIOp_S},
    {"b", kAIOp_b},
    {"B", kAIOp_B},
    {"W", kAIOp_W},
    {"*", kAIOp_Star},
    {"clip", kAIOp_clip},
    // groups and compound paths
    {"u", kAIOp_u},
    {"U", kAIOp_U},
    {"q", kAIOp_q},
    {"Q", kAIOp_Q},
    {"*u", kAIOp_Staru},
    {"*U", kAIOp_StarU},
    // graphics state
    {"i", kAIOp_i},
    {"j", kAIOp_j},
    {"J", kAIOp_J},
    {"M", kAIOp_M},
    {"w", kAIOp_w},
    {"d", kAIOp_d},
    {"D", kAIOp_D},
    {"O", kAIOp_O},
    {"R", kAIOp_R},
    {"gsave", kAIOp_gsave},
    {"grestore", kAIOp_grestore},
    {"*w", kAIOp_Starw},
    {"*W", kAIOp_StarW},
    // colour
    {"g", kAIOp_g},
    {"G", kAIOp_G},
    {"k", kAIOp_k},
    {"K", kAIOp_K},
    {"x", kAIOp_x},
    {"X", kAIOp_X},
    {"p", kAIOp_p},
    {"P", kAIOp_P},
    {"dp", kAIOp_dp},
    {"fc", kAIOp_fc},
    {"sc", kAIOp_sc},
    {"setcmykcolor", kAIOp_setcmykcolor},
    {"currentcmykcolor", kAIOp_currentcmykcolor},
    {"findcmykcustomcolor", kAIOp_findcmykcustomcolor},
    {"setcustomcolor", kAIOp_setcustomcolor},
    {"setoverprint", kAIOp_setoverprint},
    // patterns and placed art
    {"AI3_BeginPattern", kAIOp_AI3_BeginPattern},
    {"AI3_EndPattern", kAIOp_AI3_EndPattern},
    {"@", kAIOp_At},
    {"&", kAIOp_Ampersand},
    {"AI3_Tile", kAIOp_AI3_Tile},
    {"E", kAIOp_E},
    {"`", kAIOp_Backquote},
    {"~", kAIOp_Tilde},
    {"patternencoding", kAIOp_patternencoding},
    {"patterncachesize", kAIOp_patterncachesize},
    {"patterncachelimit", kAIOp_patterncachelimit},
    {"patternpath", kAIOp_patternpath},
    {"patternclip", kAIOp_patternclip},
    {"patternstrokepath", kAIOp_patternstrokepath},
    {"patternmatrix", kAIOp_patternmatrix},
    {"patternfill", kAIOp_patternfill},
    {"patternstroke", kAIOp_patternstroke},
    {"patternashow", kAIOp_patternashow},
    {"patternawidthshow", kAIOp_patternawidthshow},
    {"patternashowstroke", kAIOp_patternashowstroke},
    {"patternawidthshowstroke", kAIOp_patternawidthshowstroke},
    // gradients
    {"AI5_BeginGradient", kAIOp_AI5_BeginGradient},
    {"AI5_EndGradient", kAIOp_AI5_EndGradient},
    {"Bn", kAIOp_Bn},
    {"Bd", kAIOp_Bd},
    {"BD", kAIOp_BD},
    {"Bb", kAIOp_Bb},
    {"BB", kAIOp_BB},
    {"Bg", kAIOp_Bg},
    {"Bm", kAIOp_Bm},
    {"Bc", kAIOp_Bc},
    {"Bh", kAIOp_Bh},
    // operand discards
    {"sp", kAIOp_sp},
    {"jsp", kAIOp_jsp},
    // masks and operators that drop their operands or do nothing
    {"Mb", kAIOp_Mb},
    {"Md", kAIOp_Md},
    {"MB", kAIOp_MB},
    {"Pb", kAIOp_Pb},
    {"PB", kAIOp_PB},
    {"Pc", kAIOp_Pc},
    {"Pn", kAIOp_Pn},
    {"Ap", kAIOp_Ap},
    {"Ar", kAIOp_Ar},
    {"pl", kAIOp_pl},
    {"cf", kAIOp_cf},
    {"A", kAIOp_A},
    {"packedarray", kAIOp_packedarray},
    {"setpacking", kAIOp_setpacking},
    {"currentpacking", kAIOp_currentpacking},
    {"cshow", kAIOp_cshow},
    // layers
    {"AI5_BeginLayer", kAIOp_AI5_BeginLayer},
    {"AI5_EndLayer--", kAIOp_AI5_EndLayerMinusMinus},
    {"Lb", kAIOp_Lb},
    {"Ln", kAIOp_Ln},
    {"LB", kAIOp_LB},
    // text
    {"To", kAIOp_To},
    {"TO", kAIOp_TO},
    {"Tp", kAIOp_Tp},
    {"TP", kAIOp_TP},
    {"Tr", kAIOp_Tr},
    {"iTm", kAIOp_iTm},
    {"Tm", kAIOp_Tm},
    {"Td", kAIOp_Td},
    {"Te", kAIOp_Te},
    {"Ta", kAIOp_Ta},
    {"Tf", kAIOp_Tf},
    {"Tl", kAIOp_Tl},
    {"Tt", kAIOp_Tt},
    {"TW", kAIOp_TW},
    {"Tw", kAIOp_Tw},
    {"TC", kAIOp_TC},
    {"Tc", kAIOp_Tc},
    {"Ts", kAIOp_Ts},
    {"Ti", kAIOp_Ti},
    {"Tz", kAIOp_Tz},
    {"TA", kAIOp_TA},
    {"Tq", kAIOp_Tq},
    {"TX", kAIOp_TX},
    {"TK", kAIOp_TK},
    {"T*", kAIOp_TStar},
    {"T*-", kAIOp_TStarMinus},
    {"T-", kAIOp_TMinus},
    {"T+", kAIOp_TPlus},
    {"TR", kAIOp_TR},
    {"TS", kAIOp_TS},
    {"Tx", kAIOp_Tx},
    {"Tj", kAIOp_Tj},
    {"Tk", kAIOp_Tk},
    {"modifyEncoding", kAIOp_modifyEncoding},
    {"TE", kAIOp_TE},
    {"TZ", kAIOp_TZ},
    {"tr", kAIOp_tr},
    {"trj", kAIOp_trj},
    {"a0", kAIOp_a0},
    {"a1", kAIOp_a1},
    {"e0", kAIOp_e0},
    {"e1", kAIOp_e1},
    {"i0", kAIOp_i0},
    {"i1", kAIOp_i1},
    {"o0", kAIOp_o0},
    {"r0", kAIOp_r0},
    {"r1", kAIOp_r1},
    // end of the body
    {"%Trailer", kAIOp_PercentTrailer},
};

std::uint8_t TAIOperatorTable::Hash(const char* text) {
    std::uint32_t sum = 0;
    // The cast makes bytes above 127 count as positive whether or not char is signed.
    for (const char* p = text; *p; ++p) sum += static_cast<std::uint8_t>(*p);
    // Keeping the low eight bits bounds the bucket number to 0 to 255: clip sums to 424 and lands
    // in bucket 168. Different words can share a bucket, as Bm and Mb do at 175.
    return static_cast<std::uint8_t>(sum);
}

// Fills order_ with the row numbers sorted by hash, and bucketStart_ with the place where each
// bucket begins in it.
void TAIOperatorTable::Build() {
    // A counting sort by hash keeps the table order inside every bucket.
    std::uint16_t counts[256] = {};
    std::uint8_t hashes[kAIOperatorCount];
    for (std::int32_t i = 0; i < kAIOperatorCount; ++i) {
        hashes[i] = Hash(kEntries[i].name);
        ++counts[hashes[i]];
    }
    // next holds the write position of each bucket and moves during the last pass, while
    // bucketStart_ keeps the beginnings.
    std::uint16_t next[256];
    std::uint16_t start = 0;
    for (int b = 0; b < 256; ++b) {
        // The running total never exceeds the 162 rows, so it fits a byte. Growing the table past
        // 255 rows would need wider index types. An empty bucket gets the same start as the one
        // after it.
        bucketStart_[b] = static_cast<std::uint8_t>(start);
        next[b] = start;
        start = static_cast<std::uint16_t>(start + counts[b]);
    }
    // The extra slot gives bucket 255 an end, since Lookup reads the start of the following
    // bucket.
    bucketStart_[256] = static_cast<std::uint8_t>(start);
    // Rows are placed in rising order, so Bm (row 88) comes before Mb (row 93) in the bucket they
    // share.
    for (std::int32_t i = 0; i < kAIOperatorCount; ++i) order_[next[hashes[i]]++] = static_cast<std::uint8_t>(i);
    built_ = true;
}

std::uint32_t TAIOperatorTable::Lookup(const char* text) {
    if (!built_) Build();
    const std::uint8_t hash = Hash(text);
    // An empty bucket has equal bounds and the loop does not run. The upper bound is at most 162,
    // so the byte counter cannot wrap.
    for (std::uint8_t k = bucketStart_[hash]; k < bucketStart_[hash + 1]; ++k) {
        const TAIOperatorEntry& entry = kEntries[order_[k]];
        // An equal hash is no proof of an equal word, so the spelling decides, case included.
        if (std::strcmp(entry.name, text) == 0) return entry.code;
    }
    return kAIOp_None;
}

std::uint32_t LookupOperator(const char* text) { return gAIOperatorTable.Lookup(text); }
