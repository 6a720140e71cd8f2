#pragma once

#include <concepts>
#include <string>
#include <string_view>

namespace morvena {

// The shortest decimal text that reads back as the same float, never in exponent
// form and always with a digit after the point: 1000000.0, 0.000015, -0.5.
// Infinities and NaN keep their usual names.
std::string decimalText(float value);

// A count in decimal digits and what it counts, in the singular for 1 alone:
// "1 annotazione", "0 annotazioni", "2 annotazioni". The forms may go on with
// what agrees with them ("vertice del pack ha", "vertici del pack hanno").
template <std::integral Count>
std::string countText(Count count, std::string_view singular, std::string_view plural)
{
    return std::to_string(count) + " " + std::string(count == 1 ? singular : plural);
}

} // namespace morvena
