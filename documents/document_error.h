#pragma once
// Why a document cannot be converted: one line, naming the part and the
// place where that helps; the caller adds the file's name.
#include <stdexcept>

namespace kaviron {

class DocumentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace kaviron
