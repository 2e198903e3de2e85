// The operator table of the Illustrator reader: the 162 operator words and
// structured-comment keywords it knows, each with its code (3 to 164, in the
// order below), found through 256 hash buckets built on the first lookup.
//
// Code 2 belongs to the array-close token and 0 means "no operator". A body
// word spelled like a structured comment's keyword (AI5_BeginLayer) has the
// comment's code and acts as the comment does. Case matters: m and M differ.
#pragma once

#include <cstdint>

enum TAIOperatorCode : std::uint32_t {
    kAIOp_None = 0,
    kAIOp_ArrayEnd = 2,
    // path construction
    kAIOp_m = 3,
    kAIOp_l = 4,
    kAIOp_L = 5,
    kAIOp_c = 6,
    kAIOp_C = 7,
    kAIOp_v = 8,
    kAIOp_V = 9,
    kAIOp_y = 10,
    kAIOp_Y = 11,
    kAIOp_h = 12,
    kAIOp_H = 13,
    kAIOp_closepath = 14,
    kAIOp_newpath = 15,
    // painting
    kAIOp_n = 16,
    kAIOp_N = 17,
    kAIOp_f = 18,
    kAIOp_F = 19,
    kAIOp_s = 20,
    kAIOp_S = 21,
    kAIOp_b = 22,
    kAIOp_B = 23,
    kAIOp_W = 24,
    kAIOp_Star = 25,
    kAIOp_clip = 26,
    // groups and compound paths
    kAIOp_u = 27,
    kAIOp_U = 28,
    kAIOp_q = 29,
    kAIOp_Q = 30,
    kAIOp_Staru = 31,
    kAIOp_StarU = 32,
    // graphics state
    kAIOp_i = 33,
    kAIOp_j = 34,
    kAIOp_J = 35,
    kAIOp_M = 36,
    kAIOp_w = 37,
    kAIOp_d = 38,
    kAIOp_D = 39,
    kAIOp_O = 40,
    kAIOp_R = 41,
    kAIOp_gsave = 42,
    kAIOp_grestore = 43,
    kAIOp_Starw = 44,
    kAIOp_StarW = 45,
    // colour
    kAIOp_g = 46,
    kAIOp_G = 47,
    kAIOp_k = 48,
    kAIOp_K = 49,
    kAIOp_x = 50,
    kAIOp_X = 51,
    kAIOp_p = 52,
    kAIOp_P = 53,
    kAIOp_dp = 54,
    kAIOp_fc = 55,
    kAIOp_sc = 56,
    kAIOp_setcmykcolor = 57,
    kAIOp_currentcmykcolor = 58,
    kAIOp_findcmykcustomcolor = 59,
    kAIOp_setcustomcolor = 60,
    kAIOp_setoverprint = 61,
    // patterns and placed art
    kAIOp_AI3_BeginPattern = 62,
    kAIOp_AI3_EndPattern = 63,
    kAIOp_At = 64,
    kAIOp_Ampersand = 65,
    kAIOp_AI3_Tile = 66,
    kAIOp_E = 67,
    kAIOp_Backquote = 68,
    kAIOp_Tilde = 69,
    kAIOp_patternencoding = 70,
    kAIOp_patterncachesize = 71,
    kAIOp_patterncachelimit = 72,
    kAIOp_patternpath = 73,
    kAIOp_patternclip = 74,
    kAIOp_patternstrokepath = 75,
    kAIOp_patternmatrix = 76,
    kAIOp_patternfill = 77,
    kAIOp_patternstroke = 78,
    kAIOp_patternashow = 79,
    kAIOp_patternawidthshow = 80,
    kAIOp_patternashowstroke = 81,
    kAIOp_patternawidthshowstroke = 82,
    // gradients
    kAIOp_AI5_BeginGradient = 83,
    kAIOp_AI5_EndGradient = 84,
    kAIOp_Bn = 85,
    kAIOp_Bd = 86,
    kAIOp_BD = 87,
    kAIOp_Bb = 88,
    kAIOp_BB = 89,
    kAIOp_Bg = 90,
    kAIOp_Bm = 91,
    kAIOp_Bc = 92,
    kAIOp_Bh = 93,
    // operand discards
    kAIOp_sp = 94,
    kAIOp_jsp = 95,
    // masks and operators that drop their operands or do nothing
    kAIOp_Mb = 96,
    kAIOp_Md = 97,
    kAIOp_MB = 98,
    kAIOp_Pb = 99,
    kAIOp_PB = 100,
    kAIOp_Pc = 101,
    kAIOp_Pn = 102,
    kAIOp_Ap = 103,
    kAIOp_Ar = 104,
    kAIOp_pl = 105,
    kAIOp_cf = 106,
    kAIOp_A = 107,
    kAIOp_packedarray = 108,
    kAIOp_setpacking = 109,
    kAIOp_currentpacking = 110,
    kAIOp_cshow = 111,
    // layers
    kAIOp_AI5_BeginLayer = 112,
    kAIOp_AI5_EndLayerMinusMinus = 113,
    kAIOp_Lb = 114,
    kAIOp_Ln = 115,
    kAIOp_LB = 116,
    // text
    kAIOp_To = 117,
    kAIOp_TO = 118,
    kAIOp_Tp = 119,
    kAIOp_TP = 120,
    kAIOp_Tr = 121,
    kAIOp_iTm = 122,
    kAIOp_Tm = 123,
    kAIOp_Td = 124,
    kAIOp_Te = 125,
    kAIOp_Ta = 126,
    kAIOp_Tf = 127,
    kAIOp_Tl = 128,
    kAIOp_Tt = 129,
    kAIOp_TW = 130,
    kAIOp_Tw = 131,
    kAIOp_TC = 132,
    kAIOp_Tc = 133,
    kAIOp_Ts = 134,
    kAIOp_Ti = 135,
    kAIOp_Tz = 136,
    kAIOp_TA = 137,
    kAIOp_Tq = 138,
    kAIOp_TX = 139,
    kAIOp_TK = 140,
    kAIOp_TStar = 141,
    kAIOp_TStarMinus = 142,
    kAIOp_TMinus = 143,
    kAIOp_TPlus = 144,
    kAIOp_TR = 145,
    kAIOp_TS = 146,
    kAIOp_Tx = 147,
    kAIOp_Tj = 148,
    kAIOp_Tk = 149,
    kAIOp_modifyEncoding = 150,
    kAIOp_TE = 151,
    kAIOp_TZ = 152,
    kAIOp_tr = 153,
    kAIOp_trj = 154,
    kAIOp_a0 = 155,
    kAIOp_a1 = 156,
    kAIOp_e0 = 157,
    kAIOp_e1 = 158,
    kAIOp_i0 = 159,
    kAIOp_i1 = 160,
    kAIOp_o0 = 161,
    kAIOp_r0 = 162,
    kAIOp_r1 = 163,
    // end of the body
    kAIOp_PercentTrailer = 164,
};

inline constexpr std::int32_t kAIOperatorCount = 162;
inline constexpr std::uint32_t kAIOperatorEnd = kAIOp_PercentTrailer;  // ends the body

struct TAIOperatorEntry {
    const char* name;
    std::uint32_t code;
};

// The entries in code order and their index by hash (the byte sum of a name
// modulo 256), built once on the first lookup and kept until the program
// ends.
class TAIOperatorTable {
public:
    static const TAIOperatorEntry kEntries[kAIOperatorCount];

    // The code of the text, 0 when it is not in the table.
    std::uint32_t Lookup(const char* text);
    static std::uint8_t Hash(const char* text);

private:
    void Build();

    bool built_ = false;
    // Per bucket, the entries of that hash in table order.
    std::uint8_t bucketStart_[257] = {};
    std::uint8_t order_[kAIOperatorCount] = {};
};

extern TAIOperatorTable gAIOperatorTable;

// gAIOperatorTable.Lookup(text).
std::uint32_t LookupOperator(const char* text);
