#pragma once

#include <cmath>
#include <limits>

// Numbers from files the user can edit may be anything a double holds, and
// converting one beyond an integer type's range is undefined. Every such
// conversion goes through here.
namespace MXNumber {

// The value cut toward zero, held to the type's range; NaN gives 0. Both
// ends of the range convert to a double exactly or round outward (2^63 for
// the largest qint64), so the comparisons decide before any conversion
// could overflow.
template<typename Integer>
Integer saturated(double value)
{
    constexpr double low = double(std::numeric_limits<Integer>::min());
    constexpr double high = double(std::numeric_limits<Integer>::max());
    if (std::isnan(value))
        return 0;
    if (value <= low)
        return std::numeric_limits<Integer>::min();
    if (value >= high)
        return std::numeric_limits<Integer>::max();
    return Integer(value);
}

} // namespace MXNumber
