// The fuzzy-zero test shared by all geometry.
//
// x counts as zero at level K when x + K, in IEEE double with rounding to
// nearest, equals K: when |x| is at most half the spacing of doubles at K.
// Every zero test of the geometry names one of the five levels below.
#pragma once

// level      zero when |x| is at most
// 2e15       0.125
// 5e14       0.03125
// 5e12       2^-11
// 5e10       2^-18
// 3e9        2^-22
extern double gFuzzy2e15;
extern double gFuzzy5e14;
extern double gFuzzy5e12;
extern double gFuzzy5e10;
extern double gFuzzy3e9;

inline bool IsFuzzyZero(double x, double level) {
    // volatile keeps the sum in a double even where a compiler could fold it.
    volatile double sum = x + level;
    return sum == level;
}
