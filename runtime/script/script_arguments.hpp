#pragma once

// The text rules of script arguments: which texts are numbers and what they are worth, the
// one pair of double quotes a name may carry, and the saturating float-to-integer rule.
// Nothing here looks at the process locale.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace vorel::runtime {

// A script number: not empty, starting with a decimal digit or "-", followed only by
// decimal digits and "."; any other text names a variable.
bool isScriptNumber(std::string_view text);

// The value of a script number as the standard decimal conversion reads its leading number
// ("12.5.1" is 12.5, "-" is 0); numbers too large for a float are infinite, too small ones 0.
float scriptNumberValue(std::string_view text);

// The text without one pair of surrounding double quotes (only when it has at least two
// characters and starts and ends with one).
std::string unquoted(std::string_view text);

// A float cut toward zero to a signed 32-bit integer; NaN gives 0 and values beyond the
// range give its nearest limit.
inline std::int32_t saturatedInt32(float value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

// saturatedInt32 kept to its low `bits` bits (1 to 32): NaN gives 0, values at or above 2^31
// all ones, values at or below -2^31 0, anything else the low bits of its integer part.
std::uint32_t saturatedLowBits(float value, unsigned bits);

}  // namespace vorel::runtime
