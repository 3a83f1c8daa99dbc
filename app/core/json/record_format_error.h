#pragma once

#include <stdexcept>
#include <string>

namespace velk {

// A stored record whose shape is wrong where its reader cannot skip the field: a key that must
// hold a number holds text, a required object is missing, and so on.
class RecordFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace velk
