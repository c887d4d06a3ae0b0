#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "installer/installer_window.h"
#include "installer/ui_toolkit.h"

namespace fenwix {

// What the pipeline shows: a line of the progress list (status, "WARNING: ..."
// or "ERROR: ...") or the progress bar's value.
struct ProgressReport {
    std::variant<std::string, float> payload;

    static ProgressReport line(std::string text) { return {std::move(text)}; }
    static ProgressReport fraction(float value) { return {value}; }
    bool operator==(const ProgressReport&) const = default;
};

// The worker's handle on the window: every report is logged, then posted.
// Posting never blocks; a post that finds no window is dropped.
class InstallReporter {
public:
    using Post = std::function<void(ProgressReport)>;

    explicit InstallReporter(Post post) : post_(std::move(post)) {}

    void report_status(std::string_view text);
    void report_warning(std::string_view text);
    void report_error(std::string_view text);
    void report_fraction(float value);

private:
    Post post_;
};

// Posts reports to the UI thread, where they are applied to the window while
// it exists. `installed_lines` is the list start-up put into log-lines: a line
// is appended only while the window still shows that list.
InstallReporter::Post post_to_window(PostToUi post, std::weak_ptr<InstallerWindow> window,
                                     std::weak_ptr<LineList> installed_lines);

// Applies one report on the UI thread; a line is shown escaped as the log
// escapes it (escape_log_message).
void apply_report(InstallerWindow& window, const std::shared_ptr<LineList>& installed_lines,
                  const ProgressReport& report);

}  // namespace fenwix
