#include "common/util/math/numbertext.h"

#include "common/util/localization.h"

#include <cmath>
#include <locale>
#include <sstream>
#include <vector>

namespace
{

// A row applies to numbers whose magnitude is strictly greater than its threshold.
struct Scale
{
    double threshold;
    std::string key;
};

const std::vector<Scale>& siPrefixes()
{
    static const std::vector<Scale> table = {
        {1e24, "Y /*10^24, prefix*/"_T}, {1e21, "Z /*10^21, prefix*/"_T}, {1e18, "E /*10^18, prefix*/"_T},
        {1e15, "P /*10^15, prefix*/"_T}, {1e12, "T /*10^12, prefix*/"_T}, {1e9, "G /*10^9, prefix*/"_T},
        {1e6, "M /*10^6, prefix*/"_T},   {1e3, "k /*10^3, prefix*/"_T},
    };
    return table;
}

const std::vector<Scale>& abbreviations()
{
    static const std::vector<Scale> table = {
        {1e12, "trill /*10^12, abbreviation*/"_T},
        {1e9, "bill /*10^9, abbreviation*/"_T},
        {1e6, "mill /*10^6, abbreviation*/"_T},
        {1e3, "k /*10^3, abbreviation*/"_T},
    };
    return table;
}

// Half away from zero; magnitudes of 2^52 and more have no fraction left.
double roundHalfAway(double r)
{
    if (!(std::fabs(r) < 4503599627370496.0))
        return r;
    return r > 0 ? std::floor(r + 0.5) : std::ceil(r - 0.5);
}

double scaled(double x, std::string& label, unsigned decimals, const std::vector<Scale>& table)
{
    label.clear();
    double a = std::fabs(x);
    double divisor = 1.0;
    for (const auto& row : table)
    {
        if (a > row.threshold)
        {
            divisor = row.threshold;
            label = ut::Localization::translate(row.key);
            break;
        }
    }
    double m = std::copysign(a / divisor, x);
    unsigned n = decimals + (a < divisor ? 1 : 0);
    double f = 1.0;
    for (unsigned i = 0; i < n; ++i)
        f *= 10.0;
    double r = roundHalfAway(m * f) / f;
    return r == 0.0 ? 0.0 : r;
}

} // namespace

namespace ut
{

double siPrefix(double x, std::string& prefix, unsigned decimals)
{
    return scaled(x, prefix, decimals, siPrefixes());
}

double abbreviateNumber(double x, std::string& abbreviation, unsigned decimals)
{
    return scaled(x, abbreviation, decimals, abbreviations());
}

std::string toSIString(double x, const std::string& unit, const std::string& separator)
{
    std::string prefix;
    double value = siPrefix(x, prefix, 2);
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value << separator << prefix << unit;
    return out.str();
}

double roundToSignificantDigits(double x, int digits)
{
    if (x == 0.0)
        return 0.0;
    if (!std::isfinite(x))
        return x;
    double k = std::ceil(std::log10(std::fabs(x)));
    double s = std::pow(10.0, double(digits) - k);
    double r = roundHalfAway(x * s);
    if (r == 0.0)
        r = 0.0;
    return r / s;
}

} // namespace ut
