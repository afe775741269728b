#pragma once

#include <optional>
#include <string>

// The effect panel's arithmetic: a typed or preset value clamped to its control's range, the
// value shown, and the fraction 0 to 1 of the range that goes to the slider and the camera.
// "Rounded up to hundredths" is done in whole hundredths, so a value typed in hundredths comes
// back exactly (binary floats such as -1.18 sit a hair below their hundredth). A range without
// width gives the fraction 0, and a value that is not a number the range's minimum.
namespace EffectValues {

struct Shown {
  float value = 0;     // what the field shows
  float fraction = 0;  // what the slider and the camera get
};

// x rounded up to whole hundredths (x within a millionth of a hundredth counts as on it).
long long ceilHundredths(double x);
float roundUpToHundredths(double x);

// Exposure: clamped to [min, max], inside rounded up to hundredths.
Shown ev(float value, float min, float max);
// Lighting: clamped to 0 to 100, inside rounded to the nearest whole number (halves away from 0).
Shown lighting(float value);
// A ranged control (noise reduction, gamma): clamped to [min, max], inside rounded to the
// nearest whole number.
Shown ranged(float value, float min, float max);

// A slider position f as a value of the range, rounded up to hundredths.
float valueAt(float f, float min, float max);

// The shortest decimal text of the float, always with a fractional part ("2.0", "-1.25").
std::string evText(float value);
// The whole number of a shown value ("50").
std::string wholeText(float value);

// A decimal number (blanks around it allowed); none for anything else, also for inf and nan.
std::optional<double> parseDecimal(const std::string& text);
// A base-10 whole number with an optional sign; none for anything else.
std::optional<long long> parseWhole(const std::string& text);

}  // namespace EffectValues
