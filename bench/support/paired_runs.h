#pragma once
// Side-by-side timing on a shared machine: the two sides run in turn, the
// first of each pair alternating, and each pair gives its own ratio, so that
// a busy moment or a warm cache favours neither side.
#include <functional>
#include <string>
#include <vector>

namespace quorvel::bench {

struct Spread {
    double min = 0;
    double median = 0;
    double max = 0;

    // Throws std::invalid_argument for no values.
    static Spread Of(std::vector<double> values);
    // "median (min-max)" with `decimals` digits after the point.
    std::string Text(int decimals) const;
    // "min A  median B  max C", the form the paired ratios are printed in.
    std::string Labelled(int decimals) const;
};

// The value below which `fraction` of the values lie (nearest rank); throws
// std::invalid_argument for no values.
double Percentile(std::vector<double> values, double fraction);

// What one run of a side measured, by position (e.g. seconds, then peak MB).
using Figures = std::vector<double>;

struct PairedResult {
    std::vector<Figures> ours;
    std::vector<Figures> theirs;

    // The spread of figure `index` of one side.
    Spread Ours(size_t index) const;
    Spread Theirs(size_t index) const;
    // The spread of ours / theirs of figure `index`, pair by pair.
    Spread Ratio(size_t index) const { return Ratio(index, index); }
    // The same of ours' figure `oursIndex` over theirs' figure `theirsIndex`.
    Spread Ratio(size_t oursIndex, size_t theirsIndex) const;
};

// Runs each side `runs` times; run r starts with ours when r is odd.
PairedResult RunPaired(int runs, const std::function<Figures()>& ours, const std::function<Figures()>& theirs);

}  // namespace quorvel::bench
