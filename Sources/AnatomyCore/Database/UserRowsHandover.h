#pragma once

#include "AnatomyCore/Database/StructurePairing.h"
#include "AnatomyCore/Database/UserRowsReport.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace morvena {

namespace sqlite {
class Connection;
} // namespace sqlite
class FileIdentity;

// Hands the user's notes, bookmarks and saved views of an installed dataset to
// the version about to replace it (a new import, a downloaded archive). They
// belong to the user, not to the import or the publisher: the incoming database
// keeps none of its own, nor their counters.
//
// Every row follows its structure. Where ids are made from names, a structure
// is found again by its name, its order in the file and its shape
// (StructurePairing), since an object added or removed before it shifts its
// id; otherwise a structure keeps its id. A row on an id that an older import
// derived from a name with invisible characters follows the structure whose
// name gave it. A row that no structure of the new version would show leaves
// the database for the file of unplaced rows (UnplacedRows), which the new
// folder carries on, and comes back from it once its structure does. A saved
// view stays, its references to structures rewritten, or moved to that file.
//
// From the copy on, the installed database stays locked for writing until the
// object goes. Destroy it once the new folder is in place: a note the viewer
// saves meanwhile waits for the lock and then finds its file replaced, instead
// of landing in a database about to be deleted.
class UserRowsHandover {
public:
    // How many of the installed database's rows of each kind the new version
    // holds once handed over: in its database, or in the file of unplaced rows.
    struct Counts {
        std::int64_t notes = 0;
        std::int64_t bookmarks = 0;
        std::int64_t views = 0;
        bool operator==(const Counts&) const = default;
    };

    // How the installed version's structures are found in the incoming one.
    struct Matching {
        // Ids made from names, as the generic import makes them: a structure
        // is known by its name, its place in the file and its shape. Otherwise
        // (FMA concepts, a published archive) its id is its identity.
        bool idsFromNames = false;
        // The import's weld tolerance: above 0 an object's shape may change
        // while the object did not, as welding follows the model's placement.
        float weldTolerance = 0;
    };
    using Shapes = std::unordered_map<std::string, StructurePairing::Shape>;

    // The files of the two versions.
    struct Versions {
        std::filesystem::path installedDatabase;
        std::filesystem::path incomingDatabase;
        std::filesystem::path installedUnplaced; // UnplacedRows's file, where there may be one
        std::filesystem::path incomingUnplaced; // where the rows still unplaced go
        // Each structure's shape in the version's pack, by id; none where the
        // pack could not be read.
        std::optional<Shapes> installedShapes;
        std::optional<Shapes> incomingShapes;
    };

    // Throws DBError when the installed rows cannot be read for a reason other
    // than damage (descriptors, a busy file), or the incoming database cannot
    // take them, and FileError when the installed file of unplaced rows
    // cannot be read or the new one written; nothing has changed then. No
    // installed database hands over no rows. Where SQLite's verdict on the
    // installed file is not clean, or a read meets damage, every row SQLite can
    // still read is handed over on its id, and installedIsDamaged() tells that
    // the rest stays in the file alone.
    UserRowsHandover(const Versions& versions, const Matching& matching);
    ~UserRowsHandover();
    UserRowsHandover(const UserRowsHandover&) = delete;
    UserRowsHandover& operator=(const UserRowsHandover&) = delete;

    // SQLite finds the installed file damaged: it may hold rows that could not
    // be read, and must not go with the old folder. From the moment it is
    // known, the file is only read, and it is closed as it was found.
    bool installedIsDamaged() const { return damaged_; }
    const Counts& handedOver() const { return handedOver_; }
    const UserRowsReport& report() const { return report_; }

    // Removes every user row from a database that leaves this computer (a
    // published archive), rebuilding the file so that nothing of them stays in
    // its free pages. Throws DBError.
    static void clear(const std::filesystem::path& database);

private:
    std::unique_ptr<sqlite::Connection> installed_;
    std::unique_ptr<FileIdentity> identity_;
    Counts handedOver_;
    UserRowsReport report_;
    bool damaged_ = false;
};

} // namespace morvena
