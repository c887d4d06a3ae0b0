#pragma once

// The logging facade: every module of the program writes records through it,
// and exactly one sink, installed at start-up, decides what becomes of them.

#include <optional>
#include <string_view>
#include <utility>

#include <fmt/format.h>

namespace fenwix::log {

// Most severe first.
enum class Level { Error = 1, Warn, Info, Debug, Trace };
enum class LevelFilter { Off = 0, Error, Warn, Info, Debug, Trace };

struct Record {
    Level level;
    // Where the record comes from; the program's own modules use paths such as
    // "FenwixInstaller::net", libraries their own names.
    std::optional<std::string_view> module_path;
    std::string_view message;
};

class Sink {
public:
    virtual ~Sink() = default;
    virtual bool enabled(Level level) const = 0;
    virtual void log(const Record& record) = 0;
    virtual void flush() = 0;
};

// The facade never owns the sink: it must live until the process ends.
void set_sink(Sink* sink);
void set_max_level(LevelFilter filter);
LevelFilter max_level();

inline bool enabled(Level level) {
    return static_cast<int>(level) <= static_cast<int>(max_level());
}

void write(Level level, std::optional<std::string_view> module_path, std::string_view message);

// Formatting happens only after the level check, so disabled records cost a
// comparison.
template <typename... Args>
void log_formatted(Level level, std::string_view module_path, fmt::format_string<Args...> format, Args&&... args) {
    if (enabled(level)) {
        write(level, module_path, fmt::format(format, std::forward<Args>(args)...));
    }
}

template <typename... Args>
void error(std::string_view module_path, fmt::format_string<Args...> format, Args&&... args) {
    log_formatted(Level::Error, module_path, format, std::forward<Args>(args)...);
}
template <typename... Args>
void warn(std::string_view module_path, fmt::format_string<Args...> format, Args&&... args) {
    log_formatted(Level::Warn, module_path, format, std::forward<Args>(args)...);
}
template <typename... Args>
void info(std::string_view module_path, fmt::format_string<Args...> format, Args&&... args) {
    log_formatted(Level::Info, module_path, format, std::forward<Args>(args)...);
}
template <typename... Args>
void debug(std::string_view module_path, fmt::format_string<Args...> format, Args&&... args) {
    log_formatted(Level::Debug, module_path, format, std::forward<Args>(args)...);
}

}  // namespace fenwix::log
