#pragma once
// The pipeline's host on the command line: messages go to stderr, one line
// each; the clipboard is a directory ($KAVIRON_CLIPBOARD), the desktop's,
// or none.
#include <memory>
#include <string>

#include "conversion/pipeline.h"

namespace kaviron {

class CliHost : public PipelineHost {
public:
    CliHost();
    Clipboard* clipboard() override;
    void show_message(std::string_view text) override;
    void report_error(std::string_view text) override;

private:
    std::string why_no_clipboard_;
    std::unique_ptr<Clipboard> clipboard_;
    bool explained_ = false;
};

// Prints "kaviron: TEXT" on stderr.
void print_error(std::string_view text);

}  // namespace kaviron
