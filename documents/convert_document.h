#pragma once
// A whole document converted into a document of the same kind: read whole,
// converted run by run, written atomically.  Any fault of the document is
// one line naming the file, and nothing is written.
#include <optional>
#include <string>
#include <string_view>

#include "conversion/pipeline.h"
#include "documents/document_kind.h"
#include "documents/document_options.h"

namespace kaviron {

// Converts a document in memory; throws DocumentError.
std::string convert_document(DocumentKind kind, std::string_view bytes, const DocumentOptions& options,
                             DocumentReport& report);

struct DocumentInput {
    DocumentKind kind = DocumentKind::Text;
    std::string bytes;  // the whole file, for a document
};

// What an input file holds.  Plain text is only glanced at (its head), so
// it still streams; a file that cannot be opened, and anything that is no
// regular file (a pipe, a device), is left to the text pipeline.  nullopt
// after reporting a faulty document.
std::optional<DocumentInput> examine_input(const std::string& name, PipelineHost& host);

// Converts a document that examine_input() read; 1 when converted, 0 after
// reporting why not.  Standard output takes the document as it is; the
// clipboard takes none.
int convert_document_input(const std::string& name, const DocumentInput& input, const Endpoint& to,
                           const DocumentOptions& options, PipelineHost& host, ConversionPolicy policy);

}  // namespace kaviron
