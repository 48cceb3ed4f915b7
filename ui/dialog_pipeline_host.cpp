/*
 * Runs a conversion chosen in the dialog: convert_in_dialog examines a named input and converts a
 * document that is not plain text whole, through convert_document_input; text, and an empty input
 * name, go to convert_text. Both report through one host, whose errors appear as the same
 * exclamation box as its messages.
 */
#include "ui/dialog_pipeline_host.h"

#include "documents/convert_document.h"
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
    if (!input.empty()) {
        // A document converts whole, into a document of its own kind.
        std::optional<DocumentInput> document = examine_input(input, host);
        // An input that cannot be examined ends here with 0.
        if (!document) return 0;
        if (document->kind != DocumentKind::Text) {
            DocumentOptions options(source, target, style);
            return convert_document_input(input, *document, Endpoint::named(output), options, host, {});
        }
    }
    return convert_text(source, target, style, input, output, host);
}

}  // namespace kaviron::ui
