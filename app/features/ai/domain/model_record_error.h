#pragma once

#include <stdexcept>

namespace velk {

// A model or usage record that cannot be read or used: a stored value of the wrong shape (a
// required text missing, a number where an integer must stand), or a model that may not be saved
// ("Invalid model configuration"). Messages name the field, never a value, so no key or stored
// text ends up in a message.
class ModelRecordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace velk
