#pragma once

#include <cmath>
#include <limits>

// A compensated (Neumaier) sum in extended precision: adding a million doubles loses nothing
// that the final rounding to double would keep.
class CompensatedSum
{
public:
    void add(long double x)
    {
        const long double t = m_sum + x;
        if (std::fabs(m_sum) >= std::fabs(x))
            m_carry += (m_sum - t) + x;
        else
            m_carry += (x - t) + m_sum;
        m_sum = t;
    }
    long double value() const { return m_sum + m_carry; }

private:
    long double m_sum = 0;
    long double m_carry = 0;
};

// Weighted moments by two passes: the mean from a compensated sum, then the squared
// deviations from it with the first-order correction of the rounded mean. A one-pass formula
// loses every digit on values near ten million that differ in the first decimal.
struct Moments
{
    double weight = 0; // sum of the weights of valid values
    double sum = 0;
    double mean = std::numeric_limits<double>::quiet_NaN();
    double variance = std::numeric_limits<double>::quiet_NaN(); // with weight - 1 divisor
    double minimum = std::numeric_limits<double>::quiet_NaN();
    double maximum = std::numeric_limits<double>::quiet_NaN();

    double stddev() const { return std::sqrt(variance); }
    double semean() const { return std::sqrt(variance / weight); }

    // each(f) calls f(value, weight) for every valid value with a positive weight.
    template <typename Each> static Moments compute(Each each)
    {
        Moments m;
        CompensatedSum w;
        CompensatedSum wx;
        bool any = false;
        each([&](double x, double weight) {
            w.add(weight);
            wx.add(static_cast<long double>(weight) * x);
            if (!any || x < m.minimum)
                m.minimum = x;
            if (!any || x > m.maximum)
                m.maximum = x;
            any = true;
        });
        if (!any)
            return m;
        const long double total = w.value();
        const long double mean = wx.value() / total;
        m.weight = double(total);
        m.sum = double(wx.value());
        m.mean = double(mean);
        CompensatedSum d;
        CompensatedSum d2;
        each([&](double x, double weight) {
            const long double dev = x - mean;
            d.add(weight * dev);
            d2.add(weight * dev * dev);
        });
        if (total > 1) {
            const long double ss = d2.value() - d.value() * d.value() / total;
            m.variance = double((ss < 0 ? 0 : ss) / (total - 1));
        }
        return m;
    }
};
