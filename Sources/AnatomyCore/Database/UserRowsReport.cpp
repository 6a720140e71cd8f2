/*
 * Tallies, for each outcome of a handover, how many notes, bookmarks and view references it
 * covers, and keeps quoted labels for the first few distinct structures. text() turns this into an
 * Italian summary for whoever ran the import or download. Each outcome that has rows gets one
 * line, in a fixed order. The summary then adds lines for skipped pairing, unchecked views and the
 * file that holds the kept rows. Every name and id is masked for invisible characters and clipped
 * before quoting.
 */
#include "AnatomyCore/Database/UserRowsReport.h"

#include "AnatomyCore/Support/DecimalText.h"
#include "AnatomyCore/Support/InvisibleCharacters.h"
#include "AnatomyCore/Support/NameDerivedID.h"
#include "AnatomyCore/Support/UnicodeText.h"

namespace morvena {

namespace {

// The structures a line names before "… e altre N" ("… e un'altra" for one).
constexpr std::size_t namesShown = 5;
// The byte limit UnicodeText::quotable gets for each quoted name or id, so one long name cannot
// swamp a line.
constexpr std::size_t maxNameBytes = 120;

std::string inGuillemets(std::string_view text)
{
    return "«" + UnicodeText::quotable(InvisibleCharacters::masked(text), maxNameBytes) + "»";
}

// A structure as the user knew it: its name, and its id where the name alone
// does not give it (a suffixed id, an FMA concept).
std::string label(const std::string& formerID, const std::string& formerName)
{
    if (formerName.empty())
        return inGuillemets(formerID);
    // When the name alone reproduces the id, the name is shown by itself. A suffixed or concept id
    // differs from the derived one, so it is added in parentheses.
    if (NameDerivedID::of(formerName) == formerID)
        return inGuillemets(formerName);
    return inGuillemets(formerName) + " ("
        + UnicodeText::quotable(InvisibleCharacters::masked(formerID), maxNameBytes) + ")";
}

// "2 annotazioni, 1 segnalibro e 3 riferimenti nelle viste salvate", without the kinds of none.
std::string countsText(const UserRowsReport::Counts& counts)
{
    std::vector<std::string> parts;
    if (counts.notes > 0)
        parts.push_back(countText(counts.notes, "annotazione", "annotazioni"));
    if (counts.bookmarks > 0)
        parts.push_back(countText(counts.bookmarks, "segnalibro", "segnalibri"));
    if (counts.viewReferences > 0)
        parts.push_back(countText(
            counts.viewReferences, "riferimento nelle viste salvate", "riferimenti nelle viste salvate"));
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? "" : i + 1 == parts.size() ? " e " : ", ") + parts[i];
    return text;
}

std::string listed(const std::vector<std::string>& shown, std::size_t total)
{
    std::string text;
    for (const auto& name : shown)
        text += (text.empty() ? "" : ", ") + name;
    // total is never below shown.size() for either caller, so more cannot wrap. With 7 structures
    // and 5 shown, this appends "… e altre 2".
    if (const auto more = total - shown.size(); more == 1)
        text += " … e un'altra";
    else if (more > 1)
        text += " … e altre " + std::to_string(more);
    return text;
}

} // namespace

void UserRowsReport::add(
    Outcome outcome, Kind kind, const std::string& formerID, const std::string& formerName)
{
    auto& group = groups_[index(outcome)];
    (kind == Kind::note              ? group.counts.notes
            : kind == Kind::bookmark ? group.counts.bookmarks
                                     : group.counts.viewReferences)
        += 1;
    // Every row adds to the counts, but a structure is labelled once, from the name on its first
    // row. Only the first five distinct ids get a label; later ones still count in total.
    if (group.formerIDs.insert(formerID).second && group.shown.size() < namesShown)
        group.shown.push_back(label(formerID, formerName));
}

void UserRowsReport::viewNotChecked(const std::string& name)
{
    // The post-increment counts every view, so listed() can report the ones beyond the first five.
    if (uncheckedViewCount_++ < namesShown)
        uncheckedViews_.push_back(inGuillemets(name));
}

bool UserRowsReport::empty() const
{
    for (const auto& group : groups_)
        if (group.counts != Counts {})
            return false;
    // A pairing reason or an unchecked view makes the report non-empty even when no row changed.
    return notAttempted_.empty() && uncheckedViews_.empty();
}

std::string UserRowsReport::line(Outcome outcome, std::string_view heading) const
{
    const auto& group = groups_[index(outcome)];
    // An outcome with no rows gives no line at all, not a heading with zero counts.
    if (group.counts == Counts {})
        return {};
    return "\n  " + std::string(heading) + ": " + countsText(group.counts) + " — "
        + listed(group.shown, group.formerIDs.size());
}

std::string UserRowsReport::text() const
{
    if (empty())
        return {};
    std::string text = "Annotazioni, segnalibri e viste salvate dopo la nuova versione del dataset:";
    text += line(Outcome::moved, "seguono la loro struttura, che ha un nuovo identificativo");
    text += line(Outcome::pairedByPositionOnly,
        "associati alla struttura solo per la sua posizione nel file, da controllare");
    text += line(Outcome::kept, "nessuna struttura li mostra più, conservati a parte");
    text += line(Outcome::keptAlreadyUnplaced, "di questi, già senza struttura prima");
    text += line(Outcome::returned, "tornati sulla loro struttura");
    text += line(Outcome::returnedByPositionOnly,
        "tornati su una struttura dal nome ripetuto solo per la sua posizione nel file, da controllare");
    if (!notAttempted_.empty())
        text += "\n  associazione alle strutture non tentata: " + notAttempted_
            + "; ogni riga resta sul suo identificativo";
    if (!uncheckedViews_.empty())
        text += "\n  viste salvate non controllate, perché il loro contenuto non si legge: "
            + listed(uncheckedViews_, uncheckedViewCount_);
    // The file is named only when some row actually went out to it.
    if (counts(Outcome::kept) != Counts {})
        text += "\n  righe conservate in " + unplacedFile_.string();
    return text;
}

} // namespace morvena
