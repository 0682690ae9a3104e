// Mapping between the host's normalized values and the effect's real values, one function per
// kind of parameter, driven by the parameter table.
#include "core/parameters.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <sstream>
#include <string>

namespace {

// Reads a decimal number as "%f" does; false when the text holds no finite number at its start.
bool readNumber(const char *text, float &out)
{
    float v = 0;
    if (std::sscanf(text, "%f", &v) != 1 || !(v - v == 0.0f))
        return false;
    out = v;
    return true;
}

float clampTo(float v, float lo, float hi)
{
    if (v < lo)
        return lo;
    if (v > hi)
        return hi;
    return v;
}

// Whether a text is a display text, case and spaces around it aside.
bool isDisplayText(const char *text, const char *display)
{
    while (std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    size_t n = 0;
    for (; display[n]; ++n)
        if (std::tolower(static_cast<unsigned char>(text[n])) !=
            std::tolower(static_cast<unsigned char>(display[n])))
            return false;
    for (text += n; *text; ++text)
        if (!std::isspace(static_cast<unsigned char>(*text)))
            return false;
    return true;
}

// Adding an end of 0 is skipped so that a -0 stays -0, as the plain formula gives.
double addEnd(double x, double end)
{
    return end == 0.0 ? x : x + end;
}

// Gains: widened to double, computed there and rounded once to float; the formula counts from
// the end the table names, so each gain keeps its own rounding.
float gainToReal(const param_descriptor &d, double v)
{
    const double span = d.realMax - d.realMin;
    if (d.anchor == gain_anchor::bottom)
        return static_cast<float>(addEnd(span * v, d.realMin));
    return static_cast<float>(addEnd(span * (v - 1.0), d.realMax));
}

float gainToNormalized(const param_descriptor &d, double r)
{
    const double span = d.realMax - d.realMin;
    if (d.anchor == gain_anchor::bottom)
        return static_cast<float>(addEnd(r, -d.realMin) / span);
    return static_cast<float>(addEnd(addEnd(r, -d.realMax) / span, 1.0));
}

// Switches: a lower-half switch (the voicing) puts its two positions on the lower half of the
// normalized range; the doubled value is rounded to float first, and 2 and above read as the
// upper position. Other switches and the indicator take the normalized value as it is.
float switchToReal(const param_descriptor &d, float n)
{
    if (!d.lowerHalf)
        return n;
    const float doubled = static_cast<float>(2.0 * static_cast<double>(n));
    return doubled >= 2.0f ? static_cast<float>(d.realMax) : doubled;
}

float switchToNormalized(const param_descriptor &d, float r)
{
    return d.lowerHalf ? static_cast<float>(static_cast<double>(r) * 0.5) : r;
}

// Choices: position p sits at p / (count - 1); a normalized value takes the position of the
// count equal parts of the range it falls in (1 the last one; NaN and below 0 the first).
float choiceToReal(const param_descriptor &d, float n)
{
    const double at = std::floor(static_cast<double>(n) * d.choiceCount);
    if (!(at >= 0.0))
        return 0.f;
    return static_cast<float>(at >= d.choiceCount - 1 ? d.choiceCount - 1 : at);
}

float choiceToNormalized(const param_descriptor &d, float r)
{
    return static_cast<float>(static_cast<double>(r) / (d.choiceCount - 1));
}

} // namespace

float normalizedToReal(int32_t index, float n)
{
    if (!validParameter(index))
        return n;
    const param_descriptor &d = parameterDescriptor(index);
    if (d.kind == param_kind::choice)
        return choiceToReal(d, n);
    return d.kind == param_kind::gain_db ? gainToReal(d, n) : switchToReal(d, n);
}

float realToNormalized(int32_t index, float r)
{
    if (!validParameter(index))
        return r;
    const param_descriptor &d = parameterDescriptor(index);
    if (d.kind == param_kind::choice)
        return choiceToNormalized(d, r);
    return d.kind == param_kind::gain_db ? gainToNormalized(d, r) : switchToNormalized(d, r);
}

int32_t switchValue(float real)
{
    constexpr float kIntLimit = 2147483648.0f; // 2^31, exact as a float
    if (!(real == real))
        return 0;
    if (real >= kIntLimit)
        return INT32_MAX;
    if (real <= -kIntLimit)
        return INT32_MIN;
    return static_cast<int32_t>(real);
}

int32_t typedSwitchValue(float clamped)
{
    return static_cast<int32_t>(clamped + 0.001f);
}

float realLowerBound(int32_t index)
{
    return normalizedToReal(index, 0.f);
}

float realUpperBound(int32_t index)
{
    return normalizedToReal(index, 1.f);
}

float defaultNormalized(int32_t index)
{
    return validParameter(index)
               ? realToNormalized(index, static_cast<float>(parameterDescriptor(index).realDefault))
               : 0.0f;
}

void displayText(int32_t index, float real, char *text)
{
    // The longest text, a float's largest value with "%3.1f", takes 42 bytes.
    char buf[64];
    if (!validParameter(index)) {
        std::strcpy(buf, "0");
    } else {
        const param_descriptor &d = parameterDescriptor(index);
        switch (d.kind) {
        case param_kind::gain_db:
            std::snprintf(buf, sizeof buf, d.format, static_cast<double>(real));
            break;
        case param_kind::switch_:
            std::strcpy(buf, real != 0.f ? d.onText : d.offText);
            break;
        case param_kind::indicator:
            std::snprintf(buf, sizeof buf, d.format, real != 0.f ? 1 : 0);
            break;
        case param_kind::choice:
            std::strcpy(buf, d.choiceTexts[choicePosition(d, real)]);
            break;
        }
    }
    std::strcpy(text, buf);
}

int32_t choicePosition(const param_descriptor &d, float real)
{
    if (!(real >= 0.f))
        return 0;
    return real >= static_cast<float>(d.choiceCount - 1) ? d.choiceCount - 1
                                                         : static_cast<int32_t>(real);
}

int32_t typedChoicePosition(const param_descriptor &d, float number)
{
    int32_t best = 0;
    double bestDistance = HUGE_VAL;
    for (int32_t p = 0; p < d.choiceCount; ++p) {
        const double distance = std::fabs(std::atof(d.choiceTexts[p]) - number);
        if (distance < bestDistance) {
            best = p;
            bestDistance = distance;
        }
    }
    return best;
}

void copyText(char *dest, const char *src, size_t room)
{
    size_t n = std::strlen(src);
    if (n > room - 1)
        n = room - 1;
    std::memcpy(dest, src, n);
    dest[n] = 0;
}

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

char lowered(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool readTypedValue(int32_t index, const char *text, float &out)
{
    if (!text)
        return false;
    const char *p = text;
    while (isBlank(*p))
        ++p;
    // The number: a sign, digits with at most one decimal point or comma, an exponent.
    std::string number;
    if (*p == '+' || *p == '-')
        number.push_back(*p++);
    int digits = 0;
    while (isDigit(*p)) {
        number.push_back(*p++);
        ++digits;
    }
    if (*p == '.' || *p == ',') {
        number.push_back('.');
        ++p;
        while (isDigit(*p)) {
            number.push_back(*p++);
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if ((*p == 'e' || *p == 'E') &&
        (isDigit(p[1]) || ((p[1] == '+' || p[1] == '-') && isDigit(p[2])))) {
        number.push_back('e');
        ++p;
        if (*p == '+' || *p == '-')
            number.push_back(*p++);
        while (isDigit(*p))
            number.push_back(*p++);
    }
    // After it: blanks, the unit (in any case), blanks, and nothing else.
    while (isBlank(*p))
        ++p;
    if (validParameter(index)) {
        const char *unit = parameterDescriptor(index).unit;
        const size_t n = unit ? std::strlen(unit) : 0;
        bool same = n > 0;
        for (size_t i = 0; same && i < n; ++i)
            same = lowered(p[i]) == lowered(unit[i]);
        if (same)
            p += n;
    }
    while (isBlank(*p))
        ++p;
    if (*p != 0)
        return false;
    std::istringstream in(number);
    in.imbue(std::locale::classic());
    double v = 0;
    in >> v;
    if (in.fail() || !std::isfinite(v) || std::fabs(v) > 3.0e38)
        return false;
    out = static_cast<float>(v);
    return true;
}

text_value readTypedText(int32_t index, const char *text, float current)
{
    text_value r{false, false, current};
    if (!validParameter(index) || !parameterDescriptor(index).acceptsText)
        return r;
    r.accepted = true;
    if (!text)
        return r;
    const param_descriptor &d = parameterDescriptor(index);
    // Typed numbers are read and clamped as floats.
    const float lo = realLowerBound(index);
    const float hi = realUpperBound(index);
    float v = current;
    switch (d.kind) {
    case param_kind::gain_db:
        // A text without a finite number at its start stands for the current value, which is
        // then brought into the range like any typed number (a gain that a host set out of
        // range comes back to its end).
        readNumber(text, v);
        r.real = clampTo(v, lo, hi);
        r.read = true;
        break;
    case param_kind::switch_:
    case param_kind::indicator:
        if (readNumber(text, v)) {
            r.real = typedSwitchValue(clampTo(v, lo, hi)) != 0 ? 1.f : 0.f;
            r.read = true;
        }
        break;
    case param_kind::choice:
        // The position whose text the number names ("8x", or 8); none without a number.
        if (readNumber(text, v)) {
            r.real = static_cast<float>(typedChoicePosition(d, v));
            r.read = true;
        }
        break;
    }
    return r;
}

text_value readHostText(int32_t index, const char *text, float current)
{
    text_value r{false, false, current};
    if (!validParameter(index) || !text)
        return r;
    const param_descriptor &d = parameterDescriptor(index);
    if (d.kind == param_kind::switch_ &&
        (isDisplayText(text, d.offText) || isDisplayText(text, d.onText))) {
        r.real = isDisplayText(text, d.onText) ? 1.f : 0.f;
        r.read = r.accepted = true;
        return r;
    }
    float number = 0;
    if (!readNumber(text, number))
        return r; // no value at all: refused, not read as the current value
    r = readTypedText(index, text, current);
    r.accepted = r.accepted && r.read;
    return r;
}
