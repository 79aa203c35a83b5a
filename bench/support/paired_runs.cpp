#include "bench/support/paired_runs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace quorvel::bench {
namespace {

std::vector<double> Column(const std::vector<Figures>& runs, size_t index) {
    std::vector<double> column;
    for (const auto& run : runs) column.push_back(run.at(index));
    return column;
}

}  // namespace

Spread Spread::Of(std::vector<double> values) {
    if (values.empty()) throw std::invalid_argument("no values to summarise");
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    const double median = values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    return {values.front(), median, values.back()};
}

std::string Spread::Text(int decimals) const {
    char text[96];
    std::snprintf(text, sizeof text, "%.*f (%.*f-%.*f)", decimals, median, decimals, min, decimals, max);
    return text;
}

std::string Spread::Labelled(int decimals) const {
    char text[128];
    std::snprintf(text, sizeof text, "min %.*f  median %.*f  max %.*f", decimals, min, decimals, median, decimals, max);
    return text;
}

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) throw std::invalid_argument("no values to summarise");
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<size_t>(std::ceil(fraction * static_cast<double>(values.size())));
    return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

Spread PairedResult::Ours(size_t index) const { return Spread::Of(Column(ours, index)); }

Spread PairedResult::Theirs(size_t index) const { return Spread::Of(Column(theirs, index)); }

Spread PairedResult::Ratio(size_t oursIndex, size_t theirsIndex) const {
    std::vector<double> ratios;
    for (size_t run = 0; run < ours.size(); ++run)
        ratios.push_back(ours[run].at(oursIndex) / theirs[run].at(theirsIndex));
    return Spread::Of(ratios);
}

PairedResult RunPaired(int runs, const std::function<Figures()>& ours, const std::function<Figures()>& theirs) {
    PairedResult result;
    for (int run = 0; run < runs; ++run) {
        if (run % 2) {
            result.ours.push_back(ours());
            result.theirs.push_back(theirs());
        } else {
            result.theirs.push_back(theirs());
            result.ours.push_back(ours());
        }
    }
    return result;
}

}  // namespace quorvel::bench
