#pragma once

#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

namespace fenwix::test {

// What Debian's lnkinfo (liblnk-utils) reads from a link: its "Name : value"
// lines, such as "Local path", "Working directory" and "Description" (the link's
// NAME_STRING). Throws when lnkinfo is missing or rejects the file.
inline std::map<std::string, std::string> lnkinfo(const std::filesystem::path& link) {
    std::string quoted = "'";
    for (char c : link.string()) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    quoted += "'";
    FILE* pipe = ::popen(("lnkinfo " + quoted + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        throw std::runtime_error("could not run lnkinfo");
    }
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        output += buffer;
    }
    const int status = ::pclose(pipe);
    if (status != 0) {
        throw std::runtime_error("lnkinfo failed (is liblnk-utils installed?): " + output);
    }
    std::map<std::string, std::string> fields;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos) {
            end = output.size();
        }
        const std::string line = output.substr(start, end - start);
        start = end + 1;
        const auto colon = line.find(": ");
        const auto name_start = line.find_first_not_of('\t');
        if (colon == std::string::npos || name_start == std::string::npos) {
            continue;
        }
        std::string name = line.substr(name_start, colon - name_start);
        name.erase(name.find_last_not_of("\t ") + 1);
        fields[name] = line.substr(colon + 2);
    }
    return fields;
}

}  // namespace fenwix::test
