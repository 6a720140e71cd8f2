/*
 * Joins the kept damaged database's notice and the rows' report into one message.
 */
#include "AnatomyCore/Storage/DatasetReplacement.h"

namespace morvena {

std::string DatasetReplacement::notice() const
{
    std::string text = keptDatabase ? DamagedDatabase::notice(*keptDatabase) : std::string();
    const std::string report = rows.text();
    // A newline goes only between two nonempty parts, never at either end.
    if (!text.empty() && !report.empty())
        text += "\n";
    return text + report;
}

} // namespace morvena
