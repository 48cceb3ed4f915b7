#include "web/session.h"

#include <algorithm>

#include "conversion/diagnostic_messages.h"

namespace kaviron {

std::unique_ptr<WebSession> WebSession::open(FormatCode source, FormatCode target, StyleOption style) {
    std::optional<Stages> stages = conversion_stages(source, target, style);
    if (!stages) return nullptr;
    return std::unique_ptr<WebSession>(new WebSession(std::move(*stages)));
}

WebSession::WebSession(Stages stages) : chain_(std::move(stages), output_) {}

MutableByteSpan WebSession::Output::space() {
    if (bytes_.size() - len_ < STEP_ROOM) bytes_.resize(std::max(2 * bytes_.size(), len_ + Chain::DEFAULT_BUFFER));
    return {bytes_.data() + len_, bytes_.size() - len_};
}

std::uint8_t* WebSession::input(std::size_t n) {
    if (input_.size() < n) input_.resize(n);
    return input_.data();
}

void WebSession::push(std::size_t n) { chain_.push(ByteSpan(input_.data(), std::min(n, input_.size()))); }

void WebSession::finish() { chain_.finish(); }

// The page reads invalid UTF-8 as U+FFFD and says so, as --lenient does,
// and bytes an encoding leaves unused as the command line does without
// --strict: a page has no error exit, and the reader sees what became of them.
std::string WebSession::warnings(const std::string& source_name) const {
    Diagnostics d = chain_.diagnostics();
    std::string lines;
    if (std::string what = invalid_input_message(d, source_name); !what.empty()) {
        lines += what + ", read as U+FFFD\n";
    }
    if (std::string what = untrusted_input_message(d, source_name); !what.empty()) {
        lines += what + ", read as U+FFFD\n";
    }
    if (std::string what = lost_characters_message(d, source_name); !what.empty()) lines += what + "\n";
    return lines;
}

}  // namespace kaviron
