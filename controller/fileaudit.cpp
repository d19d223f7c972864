#include "fileaudit.h"
// Being written.
namespace orvane {
int FileAudit::DigestFile(std::string, std::string&) {
    return -3;
}
int FileAudit::AppendSigned(std::string, std::string, std::string) {
    return -1;
}
void FileAudit::GetCurrentDate(DateParts&) {}
void FileAudit::GetFileDate(std::string, DateParts&) {}
}  // namespace orvane
