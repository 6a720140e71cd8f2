/*
 * Turns each download stage into the text of one progress line, which starts with a carriage
 * return so the terminal rewrites it in place. It also keeps, under one mutex, what the command's
 * thread reads afterwards: the last percent shown, the failure message and the replacement
 * outcome. record is called once per stage; failure and replacement return what the failed and
 * done stages stored.
 */
#include "mrvtool/Output/FetchProgress.h"

#include "mrvtool/Output/Formatting.h"

namespace morvena::tool {

namespace {

// Truncates toward zero, so 999 of 1000 bytes gives 99. A total below 1 (unknown or empty) gives 0
// instead of dividing by zero.
int downloadPercent(std::int64_t received, std::int64_t total)
{
    if (total < 1)
        return 0;
    return static_cast<int>(static_cast<double>(received) / static_cast<double>(total) * 100.0);
}

} // namespace

std::string FetchProgress::record(const DatasetDownload::Stage& stage)
{
    using Kind = DatasetDownload::Stage::Kind;
    switch (stage.kind) {
    case Kind::downloading: {
        int percent = downloadPercent(stage.received, stage.total);
        {
            std::lock_guard hold(lock_);
            // A stage whose rounded percent matches the last one writes nothing. lastPercent_
            // starts at -1, so 0% is still shown once.
            if (percent == lastPercent_)
                return {};
            lastPercent_ = percent;
        }
        return format("\r[%3d%%] download", percent);
    }
    case Kind::preparing:
        return {};
    case Kind::verifying:
        return "\r[ 93%] verifica SHA-256   ";
    case Kind::installing:
        return "\r[ 97%] installazione      ";
    case Kind::done: {
        std::lock_guard hold(lock_);
        replacement_ = stage.replacement;
        return "\r[100%] completato         \n";
    }
    case Kind::failed: {
        std::lock_guard hold(lock_);
        message_ = stage.message;
        return {};
    }
    }
    return {};
}

std::optional<std::string> FetchProgress::failure() const
{
    std::lock_guard hold(lock_);
    return message_;
}

DatasetReplacement FetchProgress::replacement() const
{
    std::lock_guard hold(lock_);
    return replacement_;
}

} // namespace morvena::tool
