#pragma once
// The pipeline's host inside the dialog: Qt's clipboard, and every message
// of a conversion as a message box with the exclamation icon.
#include "conversion/pipeline.h"
#include "ui/qt_clipboard.h"

namespace kaviron::ui {

class DialogPipelineHost : public PipelineHost {
public:
    Clipboard* clipboard() override;
    void show_message(std::string_view text) override;
    void report_error(std::string_view text) override;

private:
    QtClipboard clipboard_;
};

int convert_in_dialog(FormatCode source, FormatCode target, StyleOption style, const std::string& input,
                      const std::string& output);

}  // namespace kaviron::ui
