/*
 * Turns the snapshot command line into Options. parse walks the arguments after the program path
 * and pairs each option with the argument that follows it. The reading helpers turn size and delay
 * texts into values or nothing, so a value that fails keeps the default. isRequested only looks
 * for the exact flag, anywhere in the list.
 */
#include "AnatomyUI/Window/UISnapshot.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace morvena::UISnapshot {

namespace {

// A decimal integer, an optional sign in front.
std::optional<int> readInteger(std::string_view text)
{
    // from_chars does not accept a leading '+', so it is dropped first; a '-' stays. Empty text,
    // trailing characters or overflow give nothing, so "+", "12px" and "99999999999" all fail.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// "WxH" in either case, each side 1 to maximumSide.
std::optional<QSize> readSize(std::string text)
{
    // Lower-casing lets "1440X900" read like "1440x900"; exactly one 'x' is required, so
    // "10x20x30" fails.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    auto separator = text.find('x');
    if (separator == std::string::npos || text.find('x', separator + 1) != std::string::npos)
        return std::nullopt;
    auto width = readInteger(std::string_view(text).substr(0, separator));
    auto height = readInteger(std::string_view(text).substr(separator + 1));
    // Each side must be read and lie in 1..maximumSide, so "0x900" and "20000x900" both fail.
    auto fits = [](std::optional<int> side) { return side && *side >= 1 && *side <= maximumSide; };
    if (!fits(width) || !fits(height))
        return std::nullopt;
    return QSize(*width, *height);
}

// A finite number of seconds; a negative one means no wait, and a longest wait of a day
// keeps a typo from holding the process for ever.
std::optional<double> readDelay(std::string_view text)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars reads "inf" and "nan", and isfinite refuses them here.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    // "-2" gives 0, so there is no wait, and "1e9" gives 86400.
    return std::clamp(value, 0.0, maximumDelaySeconds);
}

} // namespace

bool isRequested(const std::vector<std::string>& arguments)
{
    return std::find(arguments.begin(), arguments.end(), "--ui-snapshot") != arguments.end();
}

Options parse(const std::vector<std::string>& arguments)
{
    Options options;
    // Starts at 1 to skip the program path; "--setup" takes no value, so it is handled before a
    // value is looked for.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const auto& option = arguments[i];
        if (option == "--setup") {
            options.setup = true;
            continue;
        }
        const std::string* next = i + 1 < arguments.size() ? &arguments[i + 1] : nullptr;
        // Any other option in last place ends the loop, so a trailing "--size" changes nothing.
        // Values are not skipped, so the next pass also reads each value as an option.
        if (!next)
            break;
        if (option == "--ui-snapshot") {
            // A following argument that starts with "--" is taken as another option, and the
            // default output name stays.
            if (!next->starts_with("--"))
                options.output = *next;
        } else if (option == "--size") {
            options.size = readSize(*next).value_or(options.size);
        } else if (option == "--select") {
            options.select = *next;
        } else if (option == "--appearance") {
            options.appearance = *next;
        } else if (option == "--delay") {
            options.delaySeconds = readDelay(*next).value_or(options.delaySeconds);
        }
    }
    return options;
}

} // namespace morvena::UISnapshot
