#include "ui/dialog_pipeline_host.h"

#include "ui/message_box.h"

namespace kaviron::ui {

Clipboard* DialogPipelineHost::clipboard() { return &clipboard_; }

void DialogPipelineHost::show_message(std::string_view text) {
    MessageBox::show(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), MessageIcon::Exclamation);
}

void DialogPipelineHost::report_error(std::string_view text) { show_message(text); }

int convert_in_dialog(FormatCode source, FormatCode target, StyleOption style, const std::string& input,
                      const std::string& output) {
    DialogPipelineHost host;
    return convert_text(source, target, style, input, output, host);
}

}  // namespace kaviron::ui
