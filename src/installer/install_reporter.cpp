#include "installer/install_reporter.h"

#include "installer/logfile.h"
#include "installer/log_modules.h"
#include "platform/log.h"

namespace fenwix {

void InstallReporter::report_status(std::string_view text) {
    log::write(log::Level::Info, MODULE_INSTALL, text);
    post_(ProgressReport::line(std::string(text)));
}

void InstallReporter::report_warning(std::string_view text) {
    log::write(log::Level::Warn, MODULE_INSTALL, text);
    post_(ProgressReport::line("WARNING: " + std::string(text)));
}

void InstallReporter::report_error(std::string_view text) {
    log::write(log::Level::Error, MODULE_INSTALL, text);
    post_(ProgressReport::line("ERROR: " + std::string(text)));
}

void InstallReporter::report_fraction(float value) { post_(ProgressReport::fraction(value)); }

InstallReporter::Post post_to_window(PostToUi post, std::weak_ptr<InstallerWindow> window,
                                     std::weak_ptr<LineList> installed_lines) {
    return [post = std::move(post), window = std::move(window),
            installed_lines = std::move(installed_lines)](ProgressReport report) {
        post([window, installed_lines, report = std::move(report)] {
            if (auto strong = window.lock()) {
                apply_report(*strong, installed_lines.lock(), report);
            }
        });
    };
}

void apply_report(InstallerWindow& window, const std::shared_ptr<LineList>& installed_lines,
                  const ProgressReport& report) {
    if (const auto* line = std::get_if<std::string>(&report.payload)) {
        if (installed_lines != nullptr && window.log_lines() == installed_lines) {
            // A file name from the manifest can carry a right-to-left
            // override that makes it read backwards; the list shows such
            // controls as the log writes them.
            installed_lines->append(escape_log_message(*line));
            window.set_log_line_count(static_cast<int>(installed_lines->size()));
        }
    } else {
        window.set_install_progress(std::get<float>(report.payload));
    }
}

}  // namespace fenwix
