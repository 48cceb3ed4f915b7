#pragma once
// The command line's use of detection: `--detect` reports each input's
// format, and `-f auto` picks the format each input is read in.
#include <memory>
#include <optional>
#include <string>

#include "app/options.h"
#include "conversion/pipeline.h"
#include "detect/detect.h"

namespace kaviron {

// --detect: one line per input, in the order given (standard input is
// named "-"), as text or, with --json, as one JSON object.  0 when every
// input was read, 1 when any could not be (reported on stderr).
int run_detect(const Options& options);

// The text line for one input:
//   NAME: FORMAT CONFIDENCE (runner-up FORMAT CONFIDENCE)
//   NAME: not-tamil 0.00 (empty)
std::string detection_line(const std::string& name, const Detection& d);
// The JSON line for one input: {"file": ..., "format": ..., "confidence": ...,
// "runner_up": ..., "runner_up_confidence": ...}; for an empty input the
// runner-up and its confidence are null.
std::string detection_json(const std::string& name, const Detection& d);

// -f auto for one input: its format when detection is sure enough, else
// nullopt after one line on stderr that names the best candidates and how
// to choose one.  An input that cannot be reread from its start (standard
// input, a pipe) is left in `from` as the stream and the sample taken from
// it, which `keep_open` then owns.
struct FileCloser {
    void operator()(std::FILE* f) const noexcept {
        if (f != nullptr) std::fclose(f);
    }
};
using OpenInput = std::unique_ptr<std::FILE, FileCloser>;
std::optional<FormatCode> detect_source(Endpoint& from, OpenInput& keep_open, PipelineHost& host);

// The message when -f auto refuses, after "cannot tell the format of NAME: ".
std::string refusal_reason(const Detection& d);

}  // namespace kaviron
