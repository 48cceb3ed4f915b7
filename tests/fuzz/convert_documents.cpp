// The document readers on any bytes.  The first byte chooses the kind and
// the direction, the rest is the document.  Properties: a refusal is one
// line; the same input converts to the same output; a converted package
// holds the same entries in the same order (ODF's mimetype first), and
// converts again without a fault.
#include <string>
#include <string_view>

#include "documents/convert_document.h"
#include "documents/document_error.h"
#include "documents/zip_package.h"
#include "fuzz_checks.h"

namespace {

using kaviron::fuzzing::violated;

const char* const TARGET = "convert_documents";

constexpr kaviron::DocumentKind KINDS[] = {kaviron::DocumentKind::Docx, kaviron::DocumentKind::Odt,
                                           kaviron::DocumentKind::Rtf, kaviron::DocumentKind::Html};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    kaviron::ByteSpan input(data, size);
    const kaviron::DocumentKind kind = KINDS[data[0] % 4];
    const bool to_unicode = (data[0] & 4) == 0;
    std::string_view document(reinterpret_cast<const char*>(data) + 1, size - 1);
    kaviron::DocumentOptions options;
    options.source = to_unicode ? kaviron::FMT_MYLAI : kaviron::FMT_UNICODE;
    options.target = to_unicode ? kaviron::FMT_UNICODE : kaviron::FMT_MYLAI;
    kaviron::DocumentReport report, again_report;
    std::string out;
    try {
        out = kaviron::convert_document(kind, document, options, report);
    } catch (const kaviron::DocumentError& e) {
        std::string_view what = e.what();
        if (what.empty() || what.find('\n') != std::string_view::npos) violated(TARGET, "a refusal that is not one line", input);
        return 0;
    }
    if (kaviron::convert_document(kind, document, options, again_report) != out) {
        violated(TARGET, "the same document converted twice differs", input);
    }
    if (kind == kaviron::DocumentKind::Docx || kind == kaviron::DocumentKind::Odt) {
        try {
            kaviron::ZipPackage before(document), after(out);
            if (before.entries().size() != after.entries().size()) violated(TARGET, "entries lost or added", input);
            for (std::size_t i = 0, j = 0; i < before.entries().size(); ++i) {
                const std::string& name = before.entries()[i].name;
                if (kind == kaviron::DocumentKind::Odt && name == "mimetype") {
                    if (after.entries()[0].name != "mimetype" || after.entries()[0].method != 0) {
                        violated(TARGET, "mimetype is not first and stored", input);
                    }
                    continue;
                }
                if (kind == kaviron::DocumentKind::Odt && j == 0 && before.find("mimetype")) j = 1;
                if (after.entries()[j++].name != name) violated(TARGET, "entries out of order", input);
            }
        } catch (const kaviron::DocumentError& e) {
            violated(TARGET, std::string("the converted package does not open: ") + e.what(), input);
        }
    }
    // What was written converts again (back the other way) without a fault.
    std::swap(options.source, options.target);
    try {
        kaviron::convert_document(kind, out, options, again_report);
    } catch (const kaviron::DocumentError& e) {
        violated(TARGET, std::string("the converted document does not convert again: ") + e.what(), input);
    }
    return 0;
}
