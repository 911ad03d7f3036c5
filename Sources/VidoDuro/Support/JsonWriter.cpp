/*
 * Defines the named writing forms and turns a value into JSON text, with both entry points going
 * through one emitter.
 */
#include "VidoDuro/Support/JsonWriter.hpp"

#include "VidoDuro/Support/JsonEmitter.hpp"

namespace vidoduro::json {

// Values are positional: pretty, sortedKeys, escapeSlashes; reordering the struct's fields would
// silently change every form.
const WriterOptions WriterOptions::protocol{false, false, true};
const WriterOptions WriterOptions::settings{true, true, true};
const WriterOptions WriterOptions::exportDocument{true, true, false};
const WriterOptions WriterOptions::journal{false, true, true};
const WriterOptions WriterOptions::backupPayload{false, true, true};

void writeTo(std::string& out, const Value& value, const WriterOptions& options) {
  detail::Emitter(out, options).value(value, 0);
}

std::string write(const Value& value, const WriterOptions& options) {
  std::string out;
  // If this throws, the local string is discarded, so callers get no partial text.
  writeTo(out, value, options);
  return out;
}

}  // namespace vidoduro::json
