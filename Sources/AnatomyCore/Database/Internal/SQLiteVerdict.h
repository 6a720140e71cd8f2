#pragma once

#include "AnatomyCore/Database/DatabaseVerdict.h"

namespace morvena::sqlite {

class Connection;

// SQLite's verdict on the connection's database: its schema read first, then
// quick_check of every page and integrity_check of each user table with its
// indexes and of the views' counter. A table the file lacks is no finding here.
// Runs on the caller's thread; it reads the whole file.
DatabaseVerdict verdict(const Connection& connection);

} // namespace morvena::sqlite
