#include "FileRequester.h"

// Placeholder until the file requester lands.
int file_requester(FileKind) { return 0; }
FileKind file_kind_of(const std::string&) { return FILE_KIND_NONE; }
