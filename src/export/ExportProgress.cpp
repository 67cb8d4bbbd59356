/*
 * Sums the frame weights once into running totals, so each lookup is a single division.
 */
#include "export/ExportProgress.h"

#include <algorithm>

namespace ostrel {

ExportProgress::ExportProgress(const std::vector<double>& weights)
{
    before_.reserve(weights.size());
    for (double weight : weights) {
        before_.push_back(total_);
        total_ += std::max(0.0, weight);
    }
}

double ExportProgress::at(long long index) const
{
    if (index < 0 || total_ <= 0)
        return 0;
    if (index >= (long long)before_.size())
        return 1;
    // Weights 1, 3, 1 give shares 0, 0.2, 0.8.
    return before_[std::size_t(index)] / total_;
}

} // namespace ostrel
