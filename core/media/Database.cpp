#include "Database.h"

// Placeholder until the database lands.
namespace Database {
namespace { std::string database_path = DEFAULT_PATH; }
bool load(const std::string&) { return false; }
void setPath(const std::string& path) { database_path = path; }
const std::string& path() { return database_path; }
}  // namespace Database
