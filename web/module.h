#pragma once
// The face of the WebAssembly module that the page calls: plain C functions
// over numbers and pointers into the module's memory, so the page needs no
// binding library.  Every string returned stays valid until the next call.
#include <cstddef>
#include <cstdint>

#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>
#define KAVIRON_EXPORT EMSCRIPTEN_KEEPALIVE
#else
#define KAVIRON_EXPORT
#endif

namespace kaviron {
class WebSession;
}

extern "C" {

// The formats, in code order, as the command line names them.
KAVIRON_EXPORT int kv_format_count();
KAVIRON_EXPORT int kv_format_code(int index);
KAVIRON_EXPORT const char* kv_format_name(int index);
KAVIRON_EXPORT const char* kv_format_description(int index);
KAVIRON_EXPORT int kv_format_reads(int index);   // 1 when text of it can be read
KAVIRON_EXPORT int kv_format_writes(int index);  // 1 when text of it can be written

// A conversion fed in pieces; null when the formats have no chain.
KAVIRON_EXPORT kaviron::WebSession* kv_open(int source, int target, int style);
// Where to copy the next piece of `size` bytes; kv_push converts it.
KAVIRON_EXPORT std::uint8_t* kv_input(kaviron::WebSession* s, std::size_t size);
KAVIRON_EXPORT void kv_push(kaviron::WebSession* s, std::size_t size);
KAVIRON_EXPORT void kv_finish(kaviron::WebSession* s);
// The output not yet taken; kv_take empties it.
KAVIRON_EXPORT const std::uint8_t* kv_output(kaviron::WebSession* s);
KAVIRON_EXPORT std::size_t kv_output_size(kaviron::WebSession* s);
KAVIRON_EXPORT void kv_take(kaviron::WebSession* s);
// The warnings so far, one line each, naming the text as `source_name`.
KAVIRON_EXPORT const char* kv_warnings(kaviron::WebSession* s, const char* source_name);
KAVIRON_EXPORT void kv_close(kaviron::WebSession* s);

// Which format a text is in: copy up to its first kv_detect_sample_size()
// bytes to kv_sample(size), then kv_detect(size) gives every candidate as
// "name confidence" lines, the most likely first ("not-tamil" for text in
// none of them); empty when there was nothing to judge.
KAVIRON_EXPORT std::size_t kv_detect_sample_size();
KAVIRON_EXPORT double kv_detect_threshold();  // the least confidence -f auto acts on
KAVIRON_EXPORT std::uint8_t* kv_sample(std::size_t size);
KAVIRON_EXPORT const char* kv_detect(std::size_t size);

}
