#include "link/device_fingerprint.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <vector>

std::optional<std::string> serial_device_fingerprint(const char* folder)
{
    DIR* dir = opendir(folder);
    if (!dir)
        return std::nullopt;
    std::vector<std::string> entries;
    while (const dirent* entry = readdir(dir)) {
        if (std::strncmp(entry->d_name, "tty", 3) != 0)
            continue;
        struct stat status {};
        if (fstatat(dirfd(dir), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        entries.push_back(std::string(entry->d_name) + ':' + std::to_string(status.st_ino) + ':'
            + std::to_string(status.st_rdev) + ':' + std::to_string(status.st_ctim.tv_sec) + '.'
            + std::to_string(status.st_ctim.tv_nsec));
    }
    closedir(dir);
    std::sort(entries.begin(), entries.end());
    std::string fingerprint;
    for (const std::string& entry : entries)
        fingerprint += entry + '\n';
    return fingerprint;
}
#else
std::optional<std::string> serial_device_fingerprint(const char*) { return std::nullopt; }
#endif
